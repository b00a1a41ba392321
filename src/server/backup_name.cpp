#include "server/backup_name.h"

#include <locale.h>
#include <wctype.h>

namespace zelvora {

namespace {

// Next code point of UTF-8 text (a stray byte counts as itself).
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) n = 1;
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            n = 1;
            cp = b0;
            break;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += n;
    return cp;
}

bool is_letter_or_digit(char32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
    // The C library's Unicode tables know the letters and digits of every
    // script; a private locale object keeps the process locale untouched.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8 && iswalnum_l(static_cast<wint_t>(cp), utf8);
}

}  // namespace

std::string backup_name_part(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t start = i;
        const char32_t cp = next_code_point(name, i);
        if (cp == '_' || is_letter_or_digit(cp)) out.append(name.substr(start, i - start));
    }
    return out;
}

namespace {

// The file name as a header can carry it: the ASCII form in filename= (the
// letters outside ASCII left out) and, when the name has any, the whole name
// percent-encoded in filename*=.
std::string content_disposition(const std::string& prefix, const std::string& name, const std::string& suffix) {
    std::string ascii;
    bool wide = false;
    for (unsigned char c : name) {
        if (c < 0x80)
            ascii.push_back(static_cast<char>(c));
        else
            wide = true;
    }
    if (wide && ascii.empty()) ascii = "Company";
    std::string value = "attachment; filename=\"" + prefix + ascii + suffix + "\"";
    if (wide) {
        static const char* hex = "0123456789ABCDEF";
        std::string encoded;
        for (unsigned char c : prefix + name + suffix) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                c == '-') {
                encoded.push_back(static_cast<char>(c));
            } else {
                encoded.push_back('%');
                encoded.push_back(hex[c >> 4]);
                encoded.push_back(hex[c & 15]);
            }
        }
        value += "; filename*=UTF-8''" + encoded;
    }
    return value;
}

}  // namespace

std::string backup_file_name(const std::optional<std::string>& company_name, int64_t seconds) {
    return "Zelvora_Backup_" + (company_name ? backup_name_part(*company_name) : std::string("Company")) + "_" +
           std::to_string(seconds) + ".zvb";
}

std::string backup_content_disposition(const std::optional<std::string>& company_name, int64_t seconds) {
    const std::string name = company_name ? backup_name_part(*company_name) : std::string("Company");
    return content_disposition("Zelvora_Backup_", name, "_" + std::to_string(seconds) + ".zvb");
}

}  // namespace zelvora
