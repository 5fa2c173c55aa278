#pragma once
// A certificate's distinguished name written the way Windows prints a certificate subject:
// most specific part first ("CN=…, O=…, L=…, S=…, C=…").

#include <openssl/x509.h>

#include <string>

namespace hub::platform {

std::string windows_name(const X509_NAME* name);

// Upper-case hexadecimal SHA-1 of the certificate's DER form, as Windows shows a thumbprint.
std::string windows_thumbprint(X509* certificate);

}  // namespace hub::platform
