// The two written forms of the GSTR-1 return. The top level keeps the
// record's declared member order (the portal's offline tool reads the file
// as it stands); everything below is written with keys in ascending order.
#include <string>

#include "gst/gst_engine.h"

namespace zelvora {

namespace {

class Writer {
public:
    explicit Writer(bool pretty) : pretty_(pretty) {}

    std::string take() { return std::move(out_); }

    void begin(char open) {
        out_.push_back(open);
        ++depth_;
        first_ = true;
    }
    void end(char close, bool empty) {
        --depth_;
        if (!empty) newline();
        out_.push_back(close);
        first_ = false;
    }
    // Starts one member or element: the separator, then the line break.
    void next() {
        if (!first_) out_.push_back(',');
        first_ = false;
        newline();
    }
    void key(const std::string& k) {
        next();
        append_json_string(out_, k);
        out_.push_back(':');
        if (pretty_) out_.push_back(' ');
    }

    void value(const JsonValue& v) {
        switch (v.type()) {
            case JsonValue::value_t::object: {
                begin('{');
                for (auto it = v.begin(); it != v.end(); ++it) {
                    key(it.key());
                    value(it.value());
                }
                end('}', v.empty());
                break;
            }
            case JsonValue::value_t::array: {
                begin('[');
                for (const auto& el : v) {
                    next();
                    value(el);
                }
                end(']', v.empty());
                break;
            }
            case JsonValue::value_t::string:
                append_json_string(out_, v.get_ref<const std::string&>());
                break;
            case JsonValue::value_t::boolean:
                out_ += v.get<bool>() ? "true" : "false";
                break;
            case JsonValue::value_t::number_integer:
                out_ += std::to_string(v.get<int64_t>());
                break;
            case JsonValue::value_t::number_unsigned:
                out_ += std::to_string(v.get<uint64_t>());
                break;
            case JsonValue::value_t::number_float:
                out_ += format_double(v.get<double>());
                break;
            default:
                out_ += "null";
                break;
        }
    }
    void list(const std::vector<JsonValue>& items) {
        begin('[');
        for (const auto& el : items) {
            next();
            value(el);
        }
        end(']', items.empty());
    }
    void number(double d) { out_ += format_double(d); }
    void text(const std::string& s) { append_json_string(out_, s); }

private:
    void newline() {
        if (!pretty_) return;
        out_.push_back('\n');
        out_.append(static_cast<size_t>(depth_) * 2, ' ');
    }

    bool pretty_;
    int depth_ = 0;
    bool first_ = true;
    std::string out_;
};

std::string write(const Gstr1Export& r, bool pretty) {
    Writer w(pretty);
    w.begin('{');
    w.key("gstin");
    w.text(r.gstin);
    w.key("fp");
    w.text(r.fp);
    w.key("gt");
    w.number(r.gt);
    w.key("cur_gt");
    w.number(r.cur_gt);
    w.key("b2b");
    w.list(r.b2b);
    w.key("b2cl");
    w.list(r.b2cl);
    w.key("b2cs");
    w.list(r.b2cs);
    w.key("hsn");
    w.value(r.hsn);
    w.key("doc_issue");
    w.value(r.doc_issue);
    w.end('}', false);
    return w.take();
}

}  // namespace

std::string to_json(const Gstr1Export& ret) { return write(ret, false); }
std::string to_json_pretty(const Gstr1Export& ret) { return write(ret, true); }

}  // namespace zelvora
