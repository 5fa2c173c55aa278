/*
 * windows_name walks the name's entries from last to first and writes each as a label, '=' and its
 * UTF-8 value, quoting a value where its characters need it; separators follow the entries' set
 * numbers. windows_thumbprint hashes the whole certificate with SHA-1 and spells the digest in
 * hex.
 */
#include "platform/codesign/windows_name.hpp"

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <string_view>

namespace hub::platform {

namespace {

// The short names Windows uses for the attributes it knows; everything else is "OID.x.y.z".
std::string attribute_label(const ASN1_OBJECT* object) {
    struct Known {
        int nid;
        const char* label;
    };
    static constexpr Known KNOWN[] = {
        {NID_commonName, "CN"},
        {NID_organizationName, "O"},
        {NID_organizationalUnitName, "OU"},
        {NID_localityName, "L"},
        {NID_stateOrProvinceName, "S"},
        {NID_countryName, "C"},
        {NID_pkcs9_emailAddress, "E"},
        {NID_streetAddress, "STREET"},
        {NID_title, "T"},
        {NID_givenName, "G"},
        {NID_initials, "I"},
        {NID_surname, "SN"},
        {NID_domainComponent, "DC"},
        {NID_serialNumber, "SERIALNUMBER"},
    };
    // An unknown or custom attribute has a NID no entry in KNOWN matches, so it falls through to
    // the dotted form.
    const int nid = OBJ_obj2nid(object);
    for (const Known& k : KNOWN)
        if (k.nid == nid) return k.label;
    char buffer[128];
    // The final 1 asks for the numeric dotted form, never a long name, so the label reads like
    // "OID.1.2.3".
    const int n = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    return "OID." + std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool needs_quotes(std::string_view value) {
    // An empty value is written bare, as "CN=".
    if (value.empty()) return false;
    if (value.front() == ' ' || value.back() == ' ') return true;
    return value.find_first_of(",+=\"<>#;\n\r") != std::string_view::npos;
}

void append_value(std::string& out, std::string_view value) {
    if (!needs_quotes(value)) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        // A quote inside is doubled: a"b is written as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string entry_value(const X509_NAME_ENTRY* entry) {
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
    // A value that cannot be converted is written as empty text rather than dropping the entry.
    if (n < 0) return {};
    std::string value(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return value;
}

}  // namespace

std::string windows_name(const X509_NAME* name) {
    std::string out;
    const int count = X509_NAME_entry_count(name);
    int previous_set = -1;
    // The entries are stored most general first, so C, O, CN in storage prints as "CN=…, O=…,
    // C=…".
    for (int i = count - 1; i >= 0; --i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        // Entries sharing one set number belong to one multi-valued element, so that number
        // decides between " + " and ", ".
        const int set = X509_NAME_ENTRY_set(entry);
        // Parts of one multi-valued name element are joined with " + ".
        if (!out.empty()) out += set == previous_set ? " + " : ", ";
        previous_set = set;
        out += attribute_label(X509_NAME_ENTRY_get_object(entry));
        out += '=';
        append_value(out, entry_value(entry));
    }
    return out;
}

std::string windows_thumbprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Failure gives an empty thumbprint; success gives 20 bytes, so 40 hex characters.
    if (X509_digest(certificate, EVP_sha1(), digest, &length) != 1) return {};
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: the byte 0x3A becomes "3A".
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 0xF];
    }
    return out;
}

}  // namespace hub::platform
