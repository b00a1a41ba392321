/*
 * Builds HTTP replies and reads request bodies back from memory or from an upload's file. Replies
 * with a body end in respond_json_text, which sets the shared headers; error replies take the same
 * path and then have their status replaced. An exception while a JSON value is being written is
 * caught and becomes a hand-built error reply, and the body readers report their failures as
 * results.
 */
#include "server/respond.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tally_xml/port9000_server.h"

namespace zelvora {

HttpResponse respond_json_text(std::string json) {
    HttpResponse res;
    res.set_header("Content-Type", "application/json");
    res.set_header("Access-Control-Allow-Origin", "*");
    res.body = std::move(json);
    return res;
}

HttpResponse respond_json(const JsonValue& value) {
    std::string body;
    body.reserve(128);
    try {
        body = dump_json(value);
    } catch (const std::exception& e) {
        return respond_unwritable(e.what());
    } catch (...) {
        return respond_unwritable("unknown failure");
    }
    return respond_json_text(std::move(body));
}

HttpResponse respond_unwritable(std::string_view what) {
    // Built by hand: the one JSON writer just failed.
    std::string body = "{\"error\":";
    append_json_string(body, "The reply could not be written: " + std::string(what));
    body += "}";
    HttpResponse res = respond_json_text(std::move(body));
    res.status = 500;
    return res;
}

HttpResponse respond_error_status(unsigned status, std::string_view message) {
    JsonValue object = JsonValue::object();
    object["error"] = std::string(message);
    HttpResponse res = respond_json(object);
    res.status = status;
    return res;
}

HttpResponse respond_error(std::string_view message) { return respond_error_status(400, message); }

HttpResponse respond_empty(unsigned status) {
    HttpResponse res;
    res.status = status;
    return res;
}

namespace {

Result<std::string> read_upload(const UploadFile& upload) {
    std::ifstream in(upload.path(), std::ios::binary);
    if (!in) return fail("cannot open the uploaded data: " + std::string(std::strerror(errno)));
    // Stream-buffer iterators copy every byte; formatted stream iterators would skip white space.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("cannot read the uploaded data");
    return data;
}

}  // namespace

Result<std::string> read_body_text(const HttpRequest& request) {
    std::string text;
    // An upload takes precedence: when one is present, request.body is not looked at.
    if (request.upload) {
        auto data = read_upload(*request.upload);
        if (!data) return data.take_error();
        text = std::move(*data);
    } else {
        text = request.body;
    }
    if (!port9000::is_valid_utf8(text)) return fail("request body is not valid UTF-8");
    return text;
}

Result<std::vector<std::uint8_t>> read_body_bytes(const HttpRequest& request) {
    if (!request.upload) return std::vector<std::uint8_t>(request.body.begin(), request.body.end());
    // Opening at the end lets tellg give the size, so the buffer is allocated once; reading then
    // needs the seek back to 0.
    std::ifstream in(request.upload->path(), std::ios::binary | std::ios::ate);
    if (!in) return fail("cannot open the uploaded data: " + std::string(std::strerror(errno)));
    const std::streamoff size = in.tellg();
    if (size < 0) return fail("cannot read the uploaded data");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // A read that yields fewer than size bytes fails, so a file that shrank after tellg is an
    // error instead of data padded with zeros. An empty file skips the read and gives an empty
    // vector.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        return fail("cannot read the uploaded data");
    return bytes;
}

}  // namespace zelvora
