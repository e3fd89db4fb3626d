# Business rules: the rule engine's failure kinds, XML white space, the exact decimal and
# xs:double number layer (GMP integers under the decimals), the element view that every
# rule reads (over the bounded XML loader), the rule table, and one source file per rule
# family (dispatched by family tag through families.cpp).
zq_module(NAME rules
  SOURCES
    big_int.cpp
    decimal.cpp
    failure.cpp
    number_text.cpp
    whitespace.cpp
    xml.cpp
    rule_table.cpp
    rule_text.cpp
    code_lists.cpp
    xpath_number.cpp
    contexts.cpp
    facts.cpp
    families.cpp
    rule_run.cpp
    structural.cpp
    # One file per family; a family not built yet is an empty stub (its rows are skipped).
    identity.cpp
    ksa_fields.cpp
    code_list_rules.cpp
    totals.cpp
    ksa_buyer.cpp
    ksa_common.cpp
    vat.cpp
    ksa_adjustments.cpp
    ksa_exemptions.cpp
    ksa_currency.cpp
    ksa_dates.cpp
    ksa_prepayment.cpp
    ksa_arithmetic.cpp
    cen_document.cpp
  DEPS zq_base zq_xml zq_text PkgConfig::GMP)
