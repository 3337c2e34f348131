// The Secret Service (GNOME Keyring, KWallet and others) through libsecret's synchronous calls.
// Every call is bounded by a deadline: an unresponsive service must not hang start-up, and a
// locked keyring is reported as a failure rather than prompting or passing for a missing item.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <libsecret/secret.h>

#include "corvane/platform/credential_store_secret_service.hpp"

namespace corvane {
namespace {

const SecretSchema SCHEMA = {"org.talvane.Secrets",
                             // Items are matched by service and account alone, so that any tool
                             // that knows those two attributes finds the record.
                             SECRET_SCHEMA_DONT_MATCH_NAME,
                             {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                              {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                              {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                             0,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr,
                             nullptr};

// Cancels the calls made with its cancellable once the deadline passes.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout)
      : cancellable_(g_cancellable_new()), watchdog_([this, timeout] {
          std::unique_lock lock(mutex_);
          if (!finished_.wait_for(lock, timeout, [this] { return done_; })) {
            g_cancellable_cancel(cancellable_);
          }
        }) {}
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    finished_.notify_one();
    watchdog_.join();
    g_object_unref(cancellable_);
  }

  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread watchdog_;
};

template <class T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GErrorHolder {
  GError* error = nullptr;
  ~GErrorHolder() {
    if (error != nullptr) g_error_free(error);
  }
  // The store's own wording, which names no secret.
  std::string message() const { return error != nullptr ? error->message : "unknown failure"; }
};

struct ItemList {
  GList* items = nullptr;
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

struct Attributes {
  GHashTable* table;
  Attributes(const std::string& service, const std::string& account)
      : table(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  }
  ~Attributes() { g_hash_table_unref(table); }
};

GObjectPtr<SecretService> connect(const Deadline& deadline, GErrorHolder& error) {
  return GObjectPtr<SecretService>(
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), &error.error));
}

// Every item with the two attributes, locked ones included; the secrets of unlocked ones loaded.
bool find_items(SecretService* service, const std::string& service_name, const std::string& account,
                const Deadline& deadline, ItemList& found, GErrorHolder& error) {
  const Attributes attributes(service_name, account);
  found.items = secret_service_search_sync(
      service, &SCHEMA, attributes.table,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
      deadline.cancellable(), &error.error);
  return error.error == nullptr;
}

// The record is one item whoever wrote it. Replacing only matches items of our own schema, so an
// item with the same two attributes stored by another tool or an older build would stay beside
// the new one, and which of the two a later read finds would be up to the keyring. The new item
// is written first, so a failure here still leaves the current record readable.
void remove_other_items(SecretService* service, const std::string& service_name,
                        const std::string& account, SecretItem* kept, const Deadline& deadline) {
  GErrorHolder error;
  ItemList found;
  if (!find_items(service, service_name, account, deadline, found, error)) {
    throw CredentialStoreError("Secret Service search failed: " + error.message());
  }
  const std::string kept_path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(kept));
  for (GList* node = found.items; node != nullptr; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    if (kept_path == g_dbus_proxy_get_object_path(G_DBUS_PROXY(item))) continue;
    if (!secret_item_delete_sync(item, deadline.cancellable(), &error.error)) {
      throw CredentialStoreError("Secret Service delete failed: " + error.message());
    }
  }
}

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

CredentialRead SecretServiceStore::read(const std::string& service_name,
                                        const std::string& account) {
  const Deadline deadline(timeout_);
  GErrorHolder error;
  const GObjectPtr<SecretService> service = connect(deadline, error);
  ItemList found;
  if (!service || !find_items(service.get(), service_name, account, deadline, found, error)) {
    return {CredentialRead::Status::failed, {}};
  }
  bool locked = false;
  for (GList* node = found.items; node != nullptr; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    if (secret_item_get_locked(item)) {
      locked = true;
      continue;
    }
    SecretValue* value = secret_item_get_secret(item);
    if (value == nullptr) continue;
    gsize size = 0;
    const gchar* bytes = secret_value_get(value, &size);
    CredentialRead result{CredentialRead::Status::found, SecureString(bytes, size)};
    secret_value_unref(value);
    return result;
  }
  // A locked item may be the record: reporting "missing" would start a new install over it.
  if (locked || found.items != nullptr) return {CredentialRead::Status::failed, {}};
  return {CredentialRead::Status::missing, {}};
}

void SecretServiceStore::write(const std::string& service_name, const std::string& account,
                               std::string_view secret) {
  const Deadline deadline(timeout_);
  GErrorHolder error;
  const GObjectPtr<SecretService> service = connect(deadline, error);
  if (!service) throw CredentialStoreError("Secret Service unavailable: " + error.message());
  const GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.cancellable(),
      &error.error));
  if (!collection) throw CredentialStoreError("No default keyring: " + error.message());
  if (secret_collection_get_locked(collection.get())) {
    throw CredentialStoreError("The default keyring is locked");
  }
  const Attributes attributes(service_name, account);
  SecretValue* value =
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  const GObjectPtr<SecretItem> item(secret_item_create_sync(
      collection.get(), &SCHEMA, attributes.table, "Talvane device secrets", value,
      SECRET_ITEM_CREATE_REPLACE, deadline.cancellable(), &error.error));
  secret_value_unref(value);
  if (!item) throw CredentialStoreError("Secret Service write failed: " + error.message());
  remove_other_items(service.get(), service_name, account, item.get(), deadline);
}

void SecretServiceStore::remove(const std::string& service_name, const std::string& account) {
  const Deadline deadline(timeout_);
  GErrorHolder error;
  const GObjectPtr<SecretService> service = connect(deadline, error);
  ItemList found;
  if (!service || !find_items(service.get(), service_name, account, deadline, found, error)) {
    throw CredentialStoreError("Secret Service unavailable: " + error.message());
  }
  for (GList* node = found.items; node != nullptr; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    if (!secret_item_delete_sync(item, deadline.cancellable(), &error.error)) {
      throw CredentialStoreError("Secret Service delete failed: " + error.message());
    }
  }
}

std::unique_ptr<CredentialStore> make_system_credential_store() {
  return std::make_unique<SecretServiceStore>();
}

}  // namespace corvane
