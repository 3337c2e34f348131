/*
 * Turns an exception into the short name of its type. Vault errors are recognised by dynamic_cast,
 * which also sees through the nested wrapper; other types are named by demangling their dynamic
 * type.
 */
#include "server/engine/failure_names.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "corvane/vault/vaultio.hpp"

namespace server {
namespace {

std::string demangled(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns malloc'd memory, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  std::string text = status == 0 && name ? name.get() : type.name();
  // The scope is searched only ahead of the first '<', so "a::B<c::D>" gives "B<c::D>" and not
  // "D>".
  const std::size_t template_start = text.find('<');
  const std::size_t scope = text.rfind("::", template_start);
  return scope == std::string::npos ? text : text.substr(scope + 2);
}

}  // namespace

std::string failure_type_name(const std::exception& failure) {
  // Errors thrown with std::throw_with_nested have a library wrapper as their dynamic type.
  if (dynamic_cast<const corvane::VaultSaveError*>(&failure)) return "VaultSaveError";
  if (dynamic_cast<const corvane::VaultLoadError*>(&failure)) return "VaultLoadError";
  if (dynamic_cast<const corvane::VaultIOError*>(&failure)) return "VaultIOError";
  return demangled(typeid(failure));
}

// Rethrows to get at the object, so the pointer must not be null.
std::string failure_type_name(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return failure_type_name(error);
  } catch (...) {
    return "Exception";
  }
}

}  // namespace server
