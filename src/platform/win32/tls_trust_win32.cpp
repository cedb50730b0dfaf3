/*
 * Collects the certificates of the Windows ROOT system store as one PEM text; empty when the store
 * cannot be opened.
 */
#include "platform/tls_trust.h"

#include <windows.h>

#include <wincrypt.h>

namespace quenvo::platform {

std::string systemRootCertificatesPem() {
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr) {
        return {};
    }
    std::string pem;
    PCCERT_CONTEXT certificate = nullptr;
    // Passing the previous context frees it, and the loop ends when null comes back.
    while ((certificate = CertEnumCertificatesInStore(store, certificate)) != nullptr) {
        DWORD size = 0;
        const DWORD flags = CRYPT_STRING_BASE64HEADER;
        // A null buffer only asks for the size needed; a certificate that cannot be encoded is
        // skipped.
        if (!CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, flags,
                                  nullptr, &size)) {
            continue;
        }
        std::string text(size, '\0');
        if (CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, flags,
                                 text.data(), &size)) {
            // The filling call reports the length without its terminating null, so the trailing
            // zero is trimmed.
            text.resize(size);
            pem += text;
        }
    }
    CertCloseStore(store, 0);
    return pem;
}

} // namespace quenvo::platform
