#include "mail_reader.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "codes.h"
#include "html_text.h"
#include "io_error.h"
#include "part_text.h"

namespace mail {
namespace {

constexpr std::string_view kRule = "----------------------------------------";
// Encoded attachments bigger than this are not decoded to learn their size.
constexpr gint64 kDecodeLimit = 1 << 20;

template <typename T>
struct GObjectDeleter {
    void operator()(T* p) const { g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
    void operator()(char* p) const { g_free(p); }
};
using GString = std::unique_ptr<char, GFreeDeleter>;

struct OptionsDeleter {
    void operator()(GMimeParserOptions* p) const { g_mime_parser_options_free(p); }
};

std::string_view View(const GByteArray* a) {
    return {reinterpret_cast<const char*>(a->data), a->len};
}

void AddLine(std::string_view utf8, engine::LetterLines& out) {
    out.add(utf8, {});
}

// GMime reads the file where it is, not from a copy: a byte array that borrows the file's bytes
// through its public fields. The memory stream over it does not own it and only reads it.
class BorrowedBytes {
  public:
    explicit BorrowedBytes(const std::string& file) : array_(g_byte_array_new()) {
        if (file.size() > G_MAXUINT)
            throw engine::IoError("A file over 4 GiB cannot be read as letters");
        array_->data = reinterpret_cast<guint8*>(const_cast<char*>(file.data()));
        array_->len = static_cast<guint>(file.size());
    }
    ~BorrowedBytes() {
        array_->data = nullptr;
        array_->len = 0;
        g_byte_array_free(array_, TRUE);
    }
    BorrowedBytes(const BorrowedBytes&) = delete;
    BorrowedBytes& operator=(const BorrowedBytes&) = delete;

    GPtr<GMimeStream> stream() const {
        GPtr<GMimeStream> s(g_mime_stream_mem_new());
        g_mime_stream_mem_set_byte_array(GMIME_STREAM_MEM(s.get()), array_);
        return s;
    }

  private:
    GByteArray* array_;
};

// In an mbox, a line "From " inside a letter was written as ">From " (and ">From " as
// ">>From "): one ">" goes again. Base64 cannot hold such a line, so the decoded text is as
// good a place as the raw one.
std::string UnescapeFromLines(std::string text) {
    if (text.find(">From ") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string_view line(text.data() + from, end - from);
        const std::size_t quotes = line.find_first_not_of('>');
        if (quotes > 0 && quotes != std::string_view::npos &&
            line.substr(quotes).starts_with("From "))
            line.remove_prefix(1);
        out += line;
        from = end;
    }
    return out;
}

// A letter must have at least one of the fields letters have.
bool LooksLikeMail(GMimeMessage* message) {
    static constexpr const char* kFields[] = {"From",         "To",         "Subject",
                                              "Date",         "Message-ID", "MIME-Version",
                                              "Content-Type", "Received",   "Return-Path"};
    for (const char* field : kFields)
        if (g_mime_object_get_header(GMIME_OBJECT(message), field)) return true;
    return false;
}

void AddHeaders(GMimeMessage* message, engine::LetterLines& out) {
    static constexpr const char* kShown[] = {"From", "To", "Cc", "Date", "Subject"};
    for (const char* field : kShown) {
        // GMime gives the value unfolded and with its encoded words decoded, as UTF-8.
        const char* value = g_mime_object_get_header(GMIME_OBJECT(message), field);
        if (!value) continue;
        Utf8Text text = CheckedUtf8(value);
        for (char& c : text.bytes)
            if (c == '\r' || c == '\n') c = ' ';
        Utf8Text line;
        line.bytes = std::string(field) + ": ";
        for (auto lost : text.lost) {
            lost.offset += line.bytes.size();
            line.lost.push_back(lost);
        }
        line.bytes += text.bytes;
        out.add(line.bytes, line.lost);
    }
    AddLine("", out);
}

// The leaves of a letter's tree in their order: parts and attached letters.
void CollectParts(GMimeObject* object, std::vector<GMimeObject*>& parts) {
    if (!object) return;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            CollectParts(g_mime_multipart_get_part(multipart, i), parts);
        return;
    }
    parts.push_back(object);
}

bool IsAttachment(GMimeObject* object) {
    GMimeContentDisposition* d = g_mime_object_get_content_disposition(object);
    return d && g_mime_content_disposition_is_attachment(d);
}

bool IsText(GMimeObject* object, const char* subtype) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    return GMIME_IS_PART(object) && type && g_mime_content_type_is_type(type, "text", subtype) &&
           !IsAttachment(object);
}

std::string DecodedContent(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return {};
    GPtr<GMimeStream> mem(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, mem.get());
    return std::string(View(g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()))));
}

// The size a part's content has once decoded, without keeping it. Base64 is counted from its
// characters; a big part of another encoding shows its encoded size.
gint64 DecodedSize(GMimeObject* object) {
    if (!GMIME_IS_PART(object)) {
        GPtr<GMimeStream> counter(g_mime_stream_null_new());
        g_mime_object_write_to_stream(object, nullptr, counter.get());
        return static_cast<gint64>(GMIME_STREAM_NULL(counter.get())->written);
    }
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
    if (!content) return 0;
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    const gint64 rawSize = g_mime_stream_length(raw);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64) {
        gint64 digits = 0;
        char buffer[65536];
        g_mime_stream_reset(raw);
        for (gssize n; (n = g_mime_stream_read(raw, buffer, sizeof buffer)) > 0;) {
            for (gssize k = 0; k < n; ++k) {
                const auto c = static_cast<unsigned char>(buffer[k]);
                if (g_ascii_isalnum(c) || c == '+' || c == '/') ++digits;
            }
        }
        g_mime_stream_reset(raw);
        return digits * 3 / 4;
    }
    if (encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
        if (rawSize < 0 || rawSize > kDecodeLimit) return rawSize;
        GPtr<GMimeStream> counter(g_mime_stream_null_new());
        g_mime_data_wrapper_write_to_stream(content, counter.get());
        return static_cast<gint64>(GMIME_STREAM_NULL(counter.get())->written);
    }
    return rawSize;
}

void AddAttachment(GMimeObject* object, engine::LetterLines& out) {
    const char* name =
        GMIME_IS_PART(object) ? g_mime_part_get_filename(GMIME_PART(object)) : nullptr;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    GString mimeType(type ? g_mime_content_type_get_mime_type(type)
                          : g_strdup("application/octet-stream"));
    GString lowerType(g_ascii_strdown(mimeType.get(), -1));
    Utf8Text text;
    text.bytes = "[вложение: ";
    Utf8Text shownName = name ? CheckedUtf8(name) : Utf8Text{"без имени", {}};
    for (auto lost : shownName.lost) {
        lost.offset += text.bytes.size();
        text.lost.push_back(lost);
    }
    text.bytes += shownName.bytes;
    text.bytes += ", ";
    text.bytes += lowerType.get();
    text.bytes += ", " + std::to_string(DecodedSize(object)) + " байт]";
    out.add(text.bytes, text.lost);
}

void AddText(GMimeObject* object, bool html, bool mbox, engine::Code withoutCharset,
             engine::LetterLines& out) {
    std::string content = DecodedContent(GMIME_PART(object));
    if (mbox) content = UnescapeFromLines(std::move(content));
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    Utf8Text text = DecodePart(content, charset ? charset : "", withoutCharset);
    if (html) text = HtmlToText(text);
    // Empty lines at a part's end say nothing; an mbox leaves one after its last letter.
    while (!text.bytes.empty() && (text.bytes.back() == '\n' || text.bytes.back() == '\r'))
        text.bytes.pop_back();
    AddLines(text, out);
}

void AddLetter(GMimeMessage* message, bool mbox, engine::Code withoutCharset,
               engine::LetterLines& out) {
    AddHeaders(message, out);
    std::vector<GMimeObject*> parts;
    CollectParts(g_mime_message_get_mime_part(message), parts);
    const bool hasPlain =
        std::any_of(parts.begin(), parts.end(), [](GMimeObject* p) { return IsText(p, "plain"); });
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) AddLine(kRule, out);
        GMimeObject* part = parts[i];
        if (IsText(part, "plain"))
            AddText(part, false, mbox, withoutCharset, out);
        else if (!hasPlain && IsText(part, "html"))
            AddText(part, true, mbox, withoutCharset, out);
        else
            AddAttachment(part, out);
    }
}

class GmimeLetterReader : public engine::LetterReader {
  public:
    GmimeLetterReader() { g_mime_init(); }

    bool read(std::string file, engine::Code withoutCharset,
              engine::LetterLines& out) const override {
        const bool mbox = file.starts_with("From ");
        const BorrowedBytes bytes(file);
        GPtr<GMimeStream> stream = bytes.stream();
        GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        g_mime_parser_set_format(parser.get(), mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);

        // Header text in raw eight-bit bytes: UTF-8 if it is that, else the code of the menu.
        std::unique_ptr<GMimeParserOptions, OptionsDeleter> options(g_mime_parser_options_new());
        const std::string menuCharset = CharsetOf(withoutCharset);
        const char* fallback[] = {"utf-8", menuCharset.c_str(), nullptr};
        if (!menuCharset.empty())
            g_mime_parser_options_set_fallback_charsets(options.get(), fallback);

        bool any = false;
        do {
            GPtr<GMimeMessage> message(
                g_mime_parser_construct_message(parser.get(), options.get()));
            if (!message) break;
            // In an mbox, something between letters that is none is passed over.
            if (!LooksLikeMail(message.get())) continue;
            if (any) AddLine(kRule, out);
            AddLetter(message.get(), mbox, withoutCharset, out);
            out.progress(g_mime_parser_tell(parser.get()));
            any = true;
        } while (mbox && !g_mime_parser_eos(parser.get()));
        return any;
    }

  private:
    // The name iconv knows a code of the table by: the first of its aliases.
    static std::string CharsetOf(engine::Code code) {
        const engine::CodeInfo& info = engine::CodeOf(code);
        if (info.decoding != engine::Decoding::Bytes && info.decoding != engine::Decoding::Utf8)
            return {};
        const std::string_view aliases = info.aliases;
        return std::string(aliases.substr(0, aliases.find(' ')));
    }
};

}  // namespace

const engine::LetterReader& MailReader() {
    static const GmimeLetterReader reader;
    return reader;
}

}  // namespace mail
