/*
 * zerqana: Saudi e-invoicing (ZATCA) for point-of-sale, accounting and billing software.
 *
 * The umbrella header of the C interface; include this one. Each area has a header of
 * its own under zerqana/:
 *   zerqana/common.h   errors, results, text in and out, write buffers, owned values,
 *                      memory helpers: the conventions every other function follows.
 *   zerqana/invoice.h  invoices: the builder, the finalized invoice and the views of
 *                      the invoice model.
 *   zerqana/finalized_invoice.h  a finalized invoice's XML text and invoice hash,
 *                      reading one back from XML, its data and totals.
 *   zerqana/signing.h  signing invoices (Signer) and signed invoices (SignedInvoice).
 *   zerqana/crypto.h   onboarding: environments, signing keys, certificate-request
 *                      settings and certificate signing requests.
 *   zerqana/api.h      the authority's API client: credentials, compliance checks,
 *                      reporting and clearance, blocking or as prepared requests.
 *   zerqana/xml.h      validating invoice XML (schema alone, or six stages with a JSON
 *                      report) and its invoice hash.
 *
 * Valid C99 and C++. Link with the shared library (pkg-config --cflags --libs zerqana).
 */
#ifndef ZERQANA_H
#define ZERQANA_H

#include "zerqana/common.h"
#include "zerqana/invoice.h"
#include "zerqana/finalized_invoice.h"
#include "zerqana/crypto.h"
#include "zerqana/signing.h"
#include "zerqana/api.h"
#include "zerqana/xml.h"

#endif /* ZERQANA_H */
