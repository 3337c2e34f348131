#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "corvane/text/json_text.hpp"

namespace server {

// The live vault document, or none before it is loaded. Reads and changes happen under
// VAULT_LOCK. Every replacement bumps the revision, and so does every change the engine applies
// through a mutator, so views derived from the document know when to rebuild. The sites revision
// moves with it except for changes that leave every entry where it is and each entry's domain as
// it is: views of which entries belong to which site (the site index) follow that one. A change
// made around mutate_vault must call note_changed().
class VaultSlot {
 public:
  VaultSlot& operator=(std::optional<corvane::Json> document) {
    document_ = std::move(document);
    note_changed();
    return *this;
  }
  VaultSlot& operator=(corvane::Json document) {
    return *this = std::optional(std::move(document));
  }
  void reset() { *this = std::nullopt; }

  bool has_value() const { return document_.has_value(); }
  explicit operator bool() const { return has_value(); }
  corvane::Json& operator*() { return *document_; }
  const corvane::Json& operator*() const { return *document_; }
  corvane::Json* operator->() { return &*document_; }
  const corvane::Json* operator->() const { return &*document_; }

  void note_changed() {
    ++revision_;
    ++sites_revision_;
  }
  // After a change that moved, added or removed no entry and edited no entry's domain.
  void note_changed_beside_entry_sites() { ++revision_; }
  std::uint64_t revision() const { return revision_; }
  std::uint64_t sites_revision() const { return sites_revision_; }

 private:
  std::optional<corvane::Json> document_;
  std::uint64_t revision_ = 0;
  std::uint64_t sites_revision_ = 0;
};

}  // namespace server
