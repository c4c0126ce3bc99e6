#pragma once
// Exceptions of the Firebird access layer. Each one carries a full text laid out for the log.
#include <ibase.h>

#include <exception>
#include <string>
#include <vector>

namespace FBAL {

class Exception : public std::exception {
  public:
    const std::string& Context() const { return context_; }
    const std::string& Message() const { return message_; }
    // The header line, context, message and (for engine errors) the engine's texts.
    const std::string& FullText() const { return fullText_; }
    const char* what() const noexcept override { return fullText_.c_str(); }

  protected:
    Exception(const std::string& header, const std::string& context, const std::string& message);
    std::string fullText_;

  private:
    std::string context_;
    std::string message_;
};

// Misuse of the layer: wrong state, bad argument, missing client library.
class LogicException : public Exception {
  public:
    LogicException(const std::string& context, const std::string& message);

  protected:
    LogicException(const std::string& header, const std::string& context,
                   const std::string& message);
};

// A value whose type does not match the column.
class WrongType : public LogicException {
  public:
    WrongType(const std::string& context, const std::string& message);
};

// A failed client call; the status vector supplies the engine's codes and texts.
class SQLException : public Exception {
  public:
    SQLException(const std::string& context, const std::string& message, const ISC_STATUS* status);
    int SqlCode() const { return sqlCode_; }
    int EngineCode() const { return engineCode_; }
    // Every engine code of the status vector, the first one (EngineCode) included.
    const std::vector<int>& EngineCodes() const { return engineCodes_; }
    // Another transaction holds, or has just changed, a row this one needed: a lock
    // conflict, an update conflict, a deadlock or a lock wait that timed out. Running the
    // work again later can succeed; nothing is wrong with the work itself.
    bool IsConflict() const;

  private:
    int sqlCode_ = 0;
    int engineCode_ = 0;
    std::vector<int> engineCodes_;
};

// Throws SQLException when `status` holds an error.
void ThrowOnError(const ISC_STATUS* status, const std::string& context, const std::string& message);
inline bool Failed(const ISC_STATUS* status) {
    return status[0] == 1 && status[1] != 0;
}

}  // namespace FBAL
