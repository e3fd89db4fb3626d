// The parties of an invoice: Party in the seller or the buyer role, with its Address,
// VatId and OtherId.
//
// One record type serves both roles; the role is a type parameter so that a seller can
// never be passed where a buyer is expected. A seller always has a VAT number; a buyer
// needs a VAT number or another identifier. Names, addresses and other identifiers are
// stored exactly as given (untrimmed, unchecked); only the VAT number is trimmed.
//
// Thread safety: plain values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "invoice/invoice_error.h"
#include "invoice/country_code.h"
#include "result.h"

namespace zerqana::invoice {

struct Address {
  std::string street;
  std::optional<std::string> additional_street;
  std::string building_number;
  std::optional<std::string> additional_number;
  std::string city;
  std::string postal_code;
  std::optional<std::string> district;
  CountryCode country_code;

  Address clone() const { return *this; }
  friend bool operator==(const Address&, const Address&) = default;
};

// A VAT registration number: trimmed, never empty.
class VatId {
 public:
  // InvoiceError::InvalidVatFormat when the text is blank.
  static Result<VatId, InvoiceError> parse(std::string text);

  std::string_view as_str() const noexcept { return value_; }
  friend bool operator==(const VatId&, const VatId&) = default;

 private:
  explicit VatId(std::string value) : value_(std::move(value)) {}
  std::string value_;
};

// Another identifier of a party (commercial registration and the like) with its scheme
// code; neither part is checked.
struct OtherId {
  std::string value;
  std::optional<std::string> scheme;

  friend bool operator==(const OtherId&, const OtherId&) = default;
};

struct SellerRole {};
struct BuyerRole {};

template <class Role>
struct PartyVat;
template <>
struct PartyVat<SellerRole> {
  using type = VatId;
};
template <>
struct PartyVat<BuyerRole> {
  using type = std::optional<VatId>;
};

template <class Role>
class Party {
 public:
  // VatId for the seller, std::optional<VatId> for the buyer.
  using VatType = typename PartyVat<Role>::type;

  // Seller: the VAT number goes through VatId::parse, whose error is returned.
  // Buyer: InvoiceError::MissingBuyerId when neither a VAT number nor an other id is
  // given; a given VAT number goes through VatId::parse (so a blank one is
  // InvoiceError::InvalidVatFormat even when an other id is present).
  static Result<Party, InvoiceError> create(std::string name, Address address, std::string vat_number,
                                            std::optional<OtherId> other_id)
    requires std::is_same_v<Role, SellerRole>
  {
    ZQ_ASSIGN_OR_RETURN(auto vat, VatId::parse(std::move(vat_number)));
    return Party(std::move(name), std::move(address), std::move(vat), std::move(other_id));
  }

  static Result<Party, InvoiceError> create(std::string name, Address address,
                                            std::optional<std::string> vat_number,
                                            std::optional<OtherId> other_id)
    requires std::is_same_v<Role, BuyerRole>
  {
    if (!vat_number && !other_id) return Err(InvoiceError(InvoiceError::MissingBuyerId{}));
    std::optional<VatId> vat;
    if (vat_number) {
      ZQ_ASSIGN_OR_RETURN(auto parsed, VatId::parse(std::move(*vat_number)));
      vat = std::move(parsed);
    }
    return Party(std::move(name), std::move(address), std::move(vat), std::move(other_id));
  }

  const std::string& name() const noexcept { return name_; }
  const Address& address() const noexcept { return address_; }
  const VatType& vat_id() const noexcept { return vat_id_; }
  const std::optional<OtherId>& other_id() const noexcept { return other_id_; }

  friend bool operator==(const Party&, const Party&) = default;

 private:
  Party(std::string name, Address address, VatType vat_id, std::optional<OtherId> other_id)
      : name_(std::move(name)),
        address_(std::move(address)),
        vat_id_(std::move(vat_id)),
        other_id_(std::move(other_id)) {}

  std::string name_;
  Address address_;
  VatType vat_id_;
  std::optional<OtherId> other_id_;
};

using Seller = Party<SellerRole>;
using Buyer = Party<BuyerRole>;

}  // namespace zerqana::invoice
