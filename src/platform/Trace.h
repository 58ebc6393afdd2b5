// The run's trace: one JSON object a line for every service call the program
// makes, for the headless runner and the tests.
//
//   {"t": MS, "op": NAME, "args": [...], "result": ...}
//   {"t": MS, "op": NAME, "args": [...], "outcome": "break"}
//   {"t": MS, "op": "dacWrite", "first": F, "count": N, "rgb": HEX}
//   {"op": "exit", "status": N}
//
// Text is written as JSON strings with bytes 128..255 as the PC characters
// they show. Calls nested inside another traced service are left out, so the
// trace shows what the program itself called; DAC block accesses always show.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quill {

class TraceSink {
 public:
  virtual void traceLine(std::string_view jsonLine) = 0;

 protected:
  ~TraceSink() = default;
};

// One argument or result value.
struct TraceValue {
  enum class Kind { Integer, Boolean, Text, List, Null };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;
  bool boolean = false;
  std::string text;  // PC bytes, converted to UTF-8 when written
  std::vector<std::int64_t> list;

  TraceValue() = default;
  TraceValue(int v) : kind(Kind::Integer), integer(v) {}
  TraceValue(unsigned v) : kind(Kind::Integer), integer(v) {}
  TraceValue(long v) : kind(Kind::Integer), integer(v) {}
  TraceValue(long long v) : kind(Kind::Integer), integer(v) {}
  TraceValue(unsigned long v) : kind(Kind::Integer), integer(static_cast<std::int64_t>(v)) {}
  TraceValue(bool v) : kind(Kind::Boolean), boolean(v) {}
  TraceValue(std::string_view v) : kind(Kind::Text), text(v) {}
  TraceValue(const char* v) : kind(Kind::Text), text(v) {}
  static TraceValue ofList(std::vector<std::int64_t> values);
};

std::string jsonString(std::string_view pcText);

class Trace {
 public:
  Trace(TraceSink* sink, std::function<std::uint64_t()> clockUs);

  bool enabled() const { return sink_ != nullptr; }

  // A service call; `result` only where the service has one.
  void call(std::string_view op, std::initializer_list<TraceValue> args);
  void call(std::string_view op, std::initializer_list<TraceValue> args, const TraceValue& result);
  void dac(bool write, int first, int count, const std::uint8_t* rgb);
  void exit(int status);

  // Marks a traced service as running: calls made inside it are not traced.
  // A scope that names its service can trace it itself, and is the call that
  // breakTaken() reports when a break ends the program inside it.
  class Scope {
   public:
    explicit Scope(Trace& trace);
    Scope(Trace& trace, std::string_view op, std::initializer_list<TraceValue> args);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // True for a call the program made itself, not from inside a service.
    bool outermost() const { return outer_; }
    // Traces the named service, when the program called it itself.
    void traceCall();
    void traceCall(const TraceValue& result);

   private:
    friend class Trace;
    Trace& trace_;
    bool outer_;
    Scope* enclosingOpen_;  // the named call that was open before this one
    std::string_view op_;
    std::vector<TraceValue> args_;
  };

  // While it lives, calls are traced as the program's own again, however deep
  // inside a service it was made: for the shutdown that ends the program.
  class TopLevel {
   public:
    explicit TopLevel(Trace& trace) : trace_(trace), depth_(trace.depth_), open_(trace.open_) {
      trace_.depth_ = 0;
      trace_.open_ = nullptr;
    }
    ~TopLevel() {
      trace_.depth_ = depth_;
      trace_.open_ = open_;
    }
    TopLevel(const TopLevel&) = delete;
    TopLevel& operator=(const TopLevel&) = delete;

   private:
    Trace& trace_;
    int depth_;
    Scope* open_;
  };

  // A break ends the program inside the open named call: traced as that
  // call with "outcome": "break".
  void breakTaken();

 private:
  void write(std::string_view op, const TraceValue* args, std::size_t argCount, const TraceValue* result,
             std::string_view outcome = {});
  TraceSink* sink_;
  std::function<std::uint64_t()> clockUs_;
  int depth_ = 0;
  Scope* open_ = nullptr;  // the outermost named call in progress
};

}  // namespace quill
