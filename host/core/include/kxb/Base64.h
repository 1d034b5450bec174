// Base64 (RFC 4648 alphabet, '=' padding). Decoding is strict: the text must be a
// multiple of four characters of the alphabet, padding only at the end, and the unused
// bits of the last group zero; anything else is rejected, never half-decoded.
#pragma once

#include <string>
#include <string_view>

namespace KXB::Base64 {

std::string encode(std::string_view data);

// Decodes text into out. Returns 0 on success; -1 on bad input (out is then unchanged).
int decode(std::string_view text, std::string& out);

// Decodes in place. Returns 0 on success; -1 on bad input (value is then unchanged).
int decode(std::string& value);

}  // namespace KXB::Base64
