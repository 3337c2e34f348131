#pragma once

#include <exception>
#include <string>

namespace server {

// The name of a failure's type as events and breadcrumbs report it ("VaultSaveError"): the
// class name without its namespace, also for errors thrown nested around a cause.
std::string failure_type_name(const std::exception& failure);
std::string failure_type_name(const std::exception_ptr& failure);

}  // namespace server
