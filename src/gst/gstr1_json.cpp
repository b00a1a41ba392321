// The two written forms of the GSTR-1 return. The top level keeps the
// record's declared member order (the portal's offline tool reads the file
// as it stands); everything below is written with keys in ascending order.
#include <string>

#include "gst/gst_engine.h"
#include "models/json_writer.h"

namespace zelvora {

namespace {

void write_list(JsonWriter& w, const std::vector<JsonValue>& items) {
    w.begin_array();
    for (const auto& item : items) write_value(w, item);
    w.end_array();
}

std::string write(const Gstr1Export& r, bool pretty) {
    std::string out;
    JsonWriter w(out, pretty);
    w.begin_object();
    w.key("gstin");
    w.string_value(r.gstin);
    w.key("fp");
    w.string_value(r.fp);
    w.key("gt");
    w.double_value(r.gt);
    w.key("cur_gt");
    w.double_value(r.cur_gt);
    w.key("b2b");
    write_list(w, r.b2b);
    w.key("b2cl");
    write_list(w, r.b2cl);
    w.key("b2cs");
    write_list(w, r.b2cs);
    if (!r.cdnr.empty()) {
        w.key("cdnr");
        write_list(w, r.cdnr);
    }
    if (!r.cdnur.empty()) {
        w.key("cdnur");
        write_list(w, r.cdnur);
    }
    w.key("hsn");
    write_value(w, r.hsn);
    w.key("doc_issue");
    write_value(w, r.doc_issue);
    w.end_object();
    return out;
}

}  // namespace

std::string to_json(const Gstr1Export& ret) { return write(ret, false); }
std::string to_json_pretty(const Gstr1Export& ret) { return write(ret, true); }

}  // namespace zelvora
