/*
 * Builds each trace record as one complete string and hands it to the sink; with a null sink
 * nothing is formatted and the clock is not read. Service calls go through write(), which renders
 * values with appendValue(), while DAC blocks and the exit status build their own lines. Scopes
 * share depth_ and open_ with the Trace they refer to: depth_ tells a program's own call from a
 * nested one, and open_ is the call a break is charged to. Scopes must therefore end in reverse
 * order of creation.
 */
#include "platform/Trace.h"

#include <cstdio>

#include "host/Cp437.h"

namespace quill {
namespace {

// Microseconds become milliseconds without trailing zeros: 2000 gives 2, and 1050 gives 1.05.
std::string timeMs(std::uint64_t us) {
  std::string text = std::to_string(us / 1000);
  if (const std::uint64_t fraction = us % 1000; fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%03u", static_cast<unsigned>(fraction));
    // A nonzero fraction has a nonzero digit, so the trimming stops before the point.
    std::string tail = digits;
    while (tail.back() == '0') tail.pop_back();
    text += tail;
  }
  return text;
}

void appendValue(std::string& out, const TraceValue& value) {
  switch (value.kind) {
    case TraceValue::Kind::Integer: out += std::to_string(value.integer); break;
    case TraceValue::Kind::Boolean: out += value.boolean ? "true" : "false"; break;
    case TraceValue::Kind::Text: out += jsonString(value.text); break;
    case TraceValue::Kind::List:
      out += '[';
      for (std::size_t i = 0; i < value.list.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(value.list[i]);
      }
      out += ']';
      break;
    case TraceValue::Kind::Null: out += "null"; break;
  }
}

}  // namespace

TraceValue TraceValue::ofList(std::vector<std::int64_t> values) {
  TraceValue value;
  value.kind = Kind::List;
  value.list = std::move(values);
  return value;
}

std::string jsonString(std::string_view pcText) {
  const std::string utf8 = pcTextToUtf8(pcText);
  std::string out = "\"";
  for (const char c : utf8) {
    // Bytes of multi-byte UTF-8 sequences may be negative as char; unsigned, they compare above
    // 0x7F and pass through unescaped.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

Trace::Trace(TraceSink* sink, std::function<std::uint64_t()> clockUs) : sink_(sink), clockUs_(std::move(clockUs)) {}

void Trace::write(std::string_view op, const TraceValue* args, std::size_t argCount, const TraceValue* result,
                  std::string_view outcome) {
  if (!sink_) return;
  // op and outcome go in unescaped, so callers must pass names without quotes, backslashes or
  // control characters.
  std::string line = "{\"t\": " + timeMs(clockUs_()) + ", \"op\": \"" + std::string(op) + "\", \"args\": [";
  for (std::size_t i = 0; i < argCount; ++i) {
    if (i) line += ", ";
    appendValue(line, args[i]);
  }
  line += ']';
  if (result) {
    line += ", \"result\": ";
    appendValue(line, *result);
  }
  if (!outcome.empty()) line += ", \"outcome\": \"" + std::string(outcome) + "\"";
  line += '}';
  sink_->traceLine(line);
}

// Writes whatever the depth is; a service that may be nested has to ask its Scope's outermost()
// first.
void Trace::call(std::string_view op, std::initializer_list<TraceValue> args) {
  write(op, args.begin(), args.size(), nullptr);
}

void Trace::call(std::string_view op, std::initializer_list<TraceValue> args, const TraceValue& result) {
  write(op, args.begin(), args.size(), &result);
}

void Trace::breakTaken() {
  if (open_ == nullptr) return;
  write(open_->op_, open_->args_.data(), open_->args_.size(), nullptr, "break");
  open_ = nullptr;  // its own line is never written
}

// outer_ is taken before the depth rises, so the first scope sees 0 and is the outermost.
Trace::Scope::Scope(Trace& trace) : trace_(trace), outer_(trace.depth_ == 0), enclosingOpen_(trace.open_) {
  ++trace_.depth_;
}

// A nested named scope stops early, leaving open_ on the outer call. op is kept as a view, so its
// characters must outlive the scope.
Trace::Scope::Scope(Trace& trace, std::string_view op, std::initializer_list<TraceValue> args) : Scope(trace) {
  if (!outer_) return;
  op_ = op;
  // The arguments are copied because the initializer list's array may be gone by the time
  // traceCall() or breakTaken() needs them.
  if (trace_.enabled()) args_.assign(args.begin(), args.end());
  trace_.open_ = this;
}

// open_ is put back only if it still points here, so a nested scope's end leaves the outer call
// open.
Trace::Scope::~Scope() {
  --trace_.depth_;
  if (trace_.open_ == this) trace_.open_ = enclosingOpen_;
}

void Trace::Scope::traceCall() {
  if (outer_) trace_.write(op_, args_.data(), args_.size(), nullptr);
}

void Trace::Scope::traceCall(const TraceValue& result) {
  if (outer_) trace_.write(op_, args_.data(), args_.size(), &result);
}

// Expects count of at least 0 and 3 * count bytes in rgb; each byte becomes two hex digits, 63
// giving 3f.
void Trace::dac(bool isWrite, int first, int count, const std::uint8_t* rgb) {
  if (!sink_) return;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(static_cast<std::size_t>(count) * 6);
  for (int i = 0; i < 3 * count; ++i) {
    hex += kHex[rgb[i] >> 4];
    hex += kHex[rgb[i] & 15];
  }
  sink_->traceLine("{\"t\": " + timeMs(clockUs_()) + ", \"op\": \"" + (isWrite ? "dacWrite" : "dacRead") +
                   "\", \"first\": " + std::to_string(first) + ", \"count\": " + std::to_string(count) +
                   ", \"rgb\": \"" + hex + "\"}");
}

void Trace::exit(int status) {
  if (sink_) sink_->traceLine("{\"op\": \"exit\", \"status\": " + std::to_string(status) + "}");
}

}  // namespace quill
