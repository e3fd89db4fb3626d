// What signing adds to a document this library writes, so that the writer can leave room
// for it under the loader's bounds.
//
// Signing splices three structures into the invoice (fragments.h): the ext:UBLExtensions
// container with the enveloped signature, the QR cac:AdditionalDocumentReference and the
// cac:Signature, all made from the templates of templates.h. A document written up to the
// loader's bounds would load, but its signed form would not; so the writer counts what the
// templates add against its bounds. Elements, tree nodes and nesting come from loading the
// templates themselves, each empty slot counting the one text node its value becomes. Bytes
// are the templates' own plus the widest value each slot takes: digests and the signature
// value have a fixed largest width, the QR text is bounded by its encoder, and the
// texts taken from the signing certificate (the certificate itself, its issuer name and
// serial number) share kCertificateTextRoom.
//
// Thread safety: computed once, then read only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zerqana::xml {

// The room kept for the certificate's base64 text, its issuer name and its serial number
// together. The authority's certificates take under 2,000 bytes of that; a certificate of
// about 11 KB still fits.
inline constexpr std::size_t kCertificateTextRoom = 16'384;

// The longest QR text the signer embeds (its encoder refuses a longer one).
inline constexpr std::size_t kQrTextRoom = 700;

struct SignatureRoom {
  std::uint64_t bytes = 0;
  std::uint64_t elements = 0;
  // Elements and text nodes, as the loader counts tree nodes.
  std::uint64_t nodes = 0;
  // Nesting of the deepest signing element, the invoice root counted as depth 1.
  std::uint64_t depth = 0;
};

// The most that signing adds.
const SignatureRoom& signature_room();

}  // namespace zerqana::xml
