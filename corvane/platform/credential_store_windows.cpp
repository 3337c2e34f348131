// The Windows Credential Manager: one generic credential per service and account, named
// "<service>:<account>".
#include <wincred.h>
#include <windows.h>

#include "corvane/platform/credential_store.hpp"

namespace corvane {
namespace {

// Converts in two passes: the first call, given no buffer, returns the number of UTF-16 units, and
// the second fills a string of that size. The explicit length keeps a terminator out of the count.
// Empty text gives size 0 and so an empty string.
std::wstring wide(const std::string& utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

// Reading, writing and removing all take the name from here; another form would no longer find
// credentials already stored.
std::wstring target_name(const std::string& service, const std::string& account) {
  return wide(service + ":" + account);
}

class WindowsCredentialStore final : public CredentialStore {
 public:
  CredentialRead read(const std::string& service, const std::string& account) override {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target_name(service, account).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
      return {GetLastError() == ERROR_NOT_FOUND ? CredentialRead::Status::missing
                                                : CredentialRead::Status::failed,
              {}};
    }
    CredentialRead result{CredentialRead::Status::found,
                          SecureString(reinterpret_cast<const char*>(credential->CredentialBlob),
                                       credential->CredentialBlobSize)};
    // The buffer from CredReadW holds the secret in clear, so it is wiped after the result is
    // built and before CredFree gives the memory back.
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return result;
  }

  void write(const std::string& service, const std::string& account,
             std::string_view secret) override {
    // The credential only points into these strings, so they must be named locals that outlive the
    // CredWriteW call.
    std::wstring target = target_name(service, account);
    std::wstring user = wide(account);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    // The size counts bytes without a terminator; read uses the stored size in the same way.
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    // Keeps the credential across the user's later logon sessions on this computer.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) throw CredentialStoreError("Credential Manager write failed");
  }

  void remove(const std::string& service, const std::string& account) override {
    // A credential that is already gone counts as removed, so the call can be repeated.
    if (!CredDeleteW(target_name(service, account).c_str(), CRED_TYPE_GENERIC, 0) &&
        GetLastError() != ERROR_NOT_FOUND) {
      throw CredentialStoreError("Credential Manager delete failed");
    }
  }
};

}  // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
  return std::make_unique<WindowsCredentialStore>();
}

}  // namespace corvane
