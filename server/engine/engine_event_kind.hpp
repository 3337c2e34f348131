#pragma once

#include <optional>
#include <string_view>

namespace server {

// The kinds of event the engine raises through its host's hook. The hook receives each as a map
// whose "evt" member is the kind's name; the host decodes that name once, where the event arrives.
enum class EngineEventKind {
  ws,             // a connection of the extension opened, proved itself or ended
  pair,           // the pairing window, a granted claim, the question about a new extension
  login,          // a one-click login started, was cleared or expired
  authorize,      // the extension asked to fill a page
  fill,           // a login handed to the extension, or why none was
  capture,        // a login captured in the browser, and what became of it
  peek,           // the extension looked up a site's accounts
  collections,    // a collection listed, created or assigned
  vault_changed,  // the document changed
  vault_save,     // the vault file could not be written (the last kind: keep it last)
};

std::string_view engine_event_name(EngineEventKind kind);
// The kind of that name, exactly as engine_event_name writes it; nullopt for any other name.
std::optional<EngineEventKind> engine_event_kind(std::string_view name);

}  // namespace server
