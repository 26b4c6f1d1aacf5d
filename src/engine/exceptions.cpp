/*
 * Builds one description string from an exception; the exception_ptr overload rethrows to recover
 * the type, then hands over to the reference overload.
 */
#include "engine/exceptions.hpp"

namespace engine {

std::string DescribeException(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e)) {
        return std::string(own->TypeName()) + ": " + own->what();
    }
    return std::string("std::exception: ") + e.what();
}

std::string DescribeException(std::exception_ptr e) {
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered first.
    if (!e) return "no exception";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return DescribeException(ex);
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace engine
