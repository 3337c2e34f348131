// The login Keychain: one generic-password item per service and account.
#include <CoreFoundation/CoreFoundation.h>
#include <Security/Security.h>

#include "corvane/platform/credential_store.hpp"

namespace corvane {
namespace {

// Owns one Core Foundation reference and releases it when the scope ends, on early returns and
// throws too. CFRelease must not be given null, hence the test. Copying a holder would release the
// reference twice, so keep each one local and never pass it by value.
template <class Ref>
struct CFReleaser {
  Ref ref;
  ~CFReleaser() {
    if (ref != nullptr) CFRelease(ref);
  }
};

// The caller owns the returned string and has to release it.
CFStringRef to_cf(const std::string& text) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                 static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

// A query naming the item: class generic password, service, account.
CFMutableDictionaryRef item_query(CFStringRef service, CFStringRef account) {
  // The type callbacks make the dictionary retain what is put in it and release it again when it
  // goes. The caller owns the dictionary.
  CFMutableDictionaryRef query = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(query, kSecClass, kSecClassGenericPassword);
  CFDictionarySetValue(query, kSecAttrService, service);
  CFDictionarySetValue(query, kSecAttrAccount, account);
  return query;
}

class KeychainStore final : public CredentialStore {
 public:
  CredentialRead read(const std::string& service, const std::string& account) override {
    const CFReleaser<CFStringRef> cf_service{to_cf(service)};
    const CFReleaser<CFStringRef> cf_account{to_cf(account)};
    const CFReleaser<CFMutableDictionaryRef> query{item_query(cf_service.ref, cf_account.ref)};
    // Asks for the item's bytes; together with the limit of one, the result is a single CFData
    // rather than an array, which the cast below relies on.
    CFDictionarySetValue(query.ref, kSecReturnData, kCFBooleanTrue);
    CFDictionarySetValue(query.ref, kSecMatchLimit, kSecMatchLimitOne);
    CFTypeRef result = nullptr;
    const OSStatus status = SecItemCopyMatching(query.ref, &result);
    // Tested before the general failure because it is also different from errSecSuccess: in the
    // other order an absent item would be reported as failed.
    if (status == errSecItemNotFound) return {CredentialRead::Status::missing, {}};
    if (status != errSecSuccess || result == nullptr) return {CredentialRead::Status::failed, {}};
    // A Copy call hands its result to the caller, so it is released here, after the returned value
    // has been built from its bytes.
    const CFReleaser<CFDataRef> data{static_cast<CFDataRef>(result)};
    const auto* bytes = reinterpret_cast<const char*>(CFDataGetBytePtr(data.ref));
    return {CredentialRead::Status::found,
            SecureString(bytes, static_cast<std::size_t>(CFDataGetLength(data.ref)))};
  }

  void write(const std::string& service, const std::string& account,
             std::string_view secret) override {
    const CFReleaser<CFStringRef> cf_service{to_cf(service)};
    const CFReleaser<CFStringRef> cf_account{to_cf(account)};
    const CFReleaser<CFDataRef> data{CFDataCreate(kCFAllocatorDefault,
                                                  reinterpret_cast<const UInt8*>(secret.data()),
                                                  static_cast<CFIndex>(secret.size()))};
    const CFReleaser<CFMutableDictionaryRef> query{item_query(cf_service.ref, cf_account.ref)};
    const CFReleaser<CFMutableDictionaryRef> update{CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks)};
    CFDictionarySetValue(update.ref, kSecValueData, data.ref);
    // Update comes first because SecItemAdd refuses an item that already exists. The query only
    // names the item, while the new bytes travel in their own dictionary.
    OSStatus status = SecItemUpdate(query.ref, update.ref);
    if (status == errSecItemNotFound) {
      // With the bytes added, the same query serves as the full description of the new item.
      CFDictionarySetValue(query.ref, kSecValueData, data.ref);
      status = SecItemAdd(query.ref, nullptr);
    }
    // Covers whichever call ran last, the update or the add.
    if (status != errSecSuccess) throw CredentialStoreError("Keychain write failed");
  }

  void remove(const std::string& service, const std::string& account) override {
    const CFReleaser<CFStringRef> cf_service{to_cf(service)};
    const CFReleaser<CFStringRef> cf_account{to_cf(account)};
    const CFReleaser<CFMutableDictionaryRef> query{item_query(cf_service.ref, cf_account.ref)};
    const OSStatus status = SecItemDelete(query.ref);
    if (status != errSecSuccess && status != errSecItemNotFound) {
      throw CredentialStoreError("Keychain delete failed");
    }
  }
};

}  // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
  return std::make_unique<KeychainStore>();
}

}  // namespace corvane
