#pragma once
// The error kinds every layer throws. TypeName() is what a script sees after
// the native-exception prefix, so it stays stable.
#include <stdexcept>
#include <string>

namespace engine {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char* TypeName() const noexcept { return "Exception"; }
};

#define FERLOW_DECLARE_EXCEPTION(Name, Base)                                  \
    class Name : public Base {                                                \
    public:                                                                   \
        using Base::Base;                                                     \
        const char* TypeName() const noexcept override { return #Name; }      \
    };

FERLOW_DECLARE_EXCEPTION(NotFoundException, Exception)
FERLOW_DECLARE_EXCEPTION(NotSupportedException, Exception)
FERLOW_DECLARE_EXCEPTION(ArgumentException, Exception)
FERLOW_DECLARE_EXCEPTION(ArgumentNullException, ArgumentException)
FERLOW_DECLARE_EXCEPTION(ArgumentOutOfRangeException, ArgumentException)
FERLOW_DECLARE_EXCEPTION(InvalidOperationException, Exception)
FERLOW_DECLARE_EXCEPTION(ObjectDisposedException, InvalidOperationException)
FERLOW_DECLARE_EXCEPTION(FormatException, Exception)
FERLOW_DECLARE_EXCEPTION(InvalidCastException, Exception)
FERLOW_DECLARE_EXCEPTION(TimeoutException, Exception)
FERLOW_DECLARE_EXCEPTION(IOException, Exception)
FERLOW_DECLARE_EXCEPTION(FileNotFoundException, IOException)
FERLOW_DECLARE_EXCEPTION(DirectoryNotFoundException, IOException)
FERLOW_DECLARE_EXCEPTION(CryptographicException, Exception)

#undef FERLOW_DECLARE_EXCEPTION

// SQLite failures keep SQLite's result code beside its message.
class SqliteException : public Exception {
public:
    SqliteException(const std::string& message, int code) : Exception(message), code_(code) {}
    const char* TypeName() const noexcept override { return "SqliteException"; }
    int ErrorCode() const noexcept { return code_; }

private:
    int code_;
};

// A Lua error that reached native code: the Lua text plus its traceback.
class LuaException : public Exception {
public:
    explicit LuaException(const std::string& message, std::string traceback = {})
        : Exception(message), traceback_(std::move(traceback)) {}
    const char* TypeName() const noexcept override { return "LuaException"; }
    const std::string& Traceback() const noexcept { return traceback_; }

private:
    std::string traceback_;
};

// "Type: message" for logs and Lua errors; plain what() for foreign exceptions.
std::string DescribeException(const std::exception& e);
std::string DescribeException(std::exception_ptr e);

}  // namespace engine
