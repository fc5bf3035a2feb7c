#pragma once
// The one failure type of the program. Its message is the text the user and the
// log see, reproduced exactly; database failures also carry the statement and
// the server's SQLSTATE so callers can tell kinds of failure apart.
#include <exception>
#include <string>

namespace tarnwick {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// A silent abort: unwinds without any message being shown or logged.
class AbortException : public Exception {
public:
    AbortException() : Exception("Operation aborted") {}
};

// A failure reported by the database server or the connection to it. The message
// is the statement, "\r\n" and the server's text.
class DatabaseException : public Exception {
public:
    DatabaseException(std::string message, std::string statement, std::string sqlState)
        : Exception(std::move(message)), statement_(std::move(statement)), sqlState_(std::move(sqlState)) {}
    const std::string& statement() const noexcept { return statement_; }
    const std::string& sqlState() const noexcept { return sqlState_; }
    // True when the connection itself was lost (SQLSTATE class 08 or no state at all).
    bool connectionLost() const noexcept { return sqlState_.empty() || sqlState_.rfind("08", 0) == 0; }

private:
    std::string statement_;
    std::string sqlState_;
};

// The message of an exception held by pointer (a worker's failure handed to
// another thread): what() of a std::exception, else "Unknown error.".
inline std::string ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

} // namespace tarnwick
