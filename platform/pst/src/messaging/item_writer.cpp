// Writing one message: its property list, recipient table, attachments (with their data and
// attached items, to any depth) from a source read by the reader or given directly.
#include <algorithm>
#include <cstring>
#include <set>

#include "pst/util/text.h"
#include "store_writer_impl.h"

namespace pst::writing {

using ndb::Bid;
using ndb::Nid;
using ndb::NidType;
using ndb::SlEntry;

namespace {

// ---- sources ------------------------------------------------------------------------------------

class ReaderProps final : public PropSource {
public:
    explicit ReaderProps(PropertySet set) : set_(std::move(set)) {}
    std::vector<Entry> list() const override {
        std::vector<Entry> out;
        for (const Property& p : set_.list()) out.push_back(Entry{p.tag, p.named, p.size});
        return out;
    }
    Bytes read(const Entry& e) const override { return set_.read(tag_id(e.tag)); }
    std::unique_ptr<ltp::ValueStream> open(const Entry& e) const override { return set_.open(tag_id(e.tag)); }

private:
    PropertySet set_;
};

class ReaderMessage final : public MessageSource {
public:
    explicit ReaderMessage(Message m) : m_(std::move(m)), props_(m_.properties()) {}
    const PropSource& props() const override { return props_; }
    uint32_t codepage() const override { return m_.codepage(); }
    size_t recipient_count() const override { return m_.recipient_count(); }
    std::unique_ptr<PropSource> recipient(size_t i) const override {
        return std::make_unique<ReaderProps>(m_.recipient(i).properties());
    }
    size_t attachment_count() const override { return m_.attachment_count(); }
    Attachment attachment(size_t i) const override {
        pst::Attachment a = m_.attachment(i);
        Attachment out;
        out.props = std::make_unique<ReaderProps>(a.properties());
        // An attached item is copied as an item; any other object (an OLE storage) byte for byte.
        if (a.is_embedded_message()) out.message = std::make_unique<ReaderMessage>(a.embedded_message());
        else if (a.has_object_data()) out.object = a.open_object_data();
        return out;
    }

private:
    Message m_;
    ReaderProps props_;
};

class ContentProps final : public PropSource {
public:
    explicit ContentProps(const std::vector<NewProperty>* props) : props_(props) {}
    std::vector<Entry> list() const override {
        std::vector<Entry> out;
        for (size_t i = 0; i < props_->size(); ++i) {
            const NewProperty& p = (*props_)[i];
            // The index rides in the id of named entries so that read() finds them again.
            PropTag tag = p.named ? make_tag(static_cast<PropId>(0x8000 + i), tag_type(p.tag)) : p.tag;
            out.push_back(Entry{tag, p.named, p.value.size()});
        }
        return out;
    }
    Bytes read(const Entry& e) const override {
        for (size_t i = 0; i < props_->size(); ++i) {
            const NewProperty& p = (*props_)[i];
            if (e.named ? (p.named && *p.named == *e.named) : (!p.named && tag_id(p.tag) == tag_id(e.tag))) return p.value;
        }
        return {};
    }
    std::unique_ptr<ltp::ValueStream> open(const Entry& e) const override;

private:
    const std::vector<NewProperty>* props_;
};

class BytesStream final : public ltp::ValueStream {
public:
    explicit BytesStream(Bytes b) : b_(std::move(b)) {}
    uint64_t size() const override { return b_.size(); }
    size_t read(uint8_t* out, size_t length) override {
        size_t n = std::min(length, b_.size() - pos_);
        if (n) std::memcpy(out, b_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    Bytes b_;
    size_t pos_ = 0;
};

std::unique_ptr<ltp::ValueStream> ContentProps::open(const Entry& e) const {
    return std::make_unique<BytesStream>(read(e));
}

class ContentMessage final : public MessageSource {
public:
    explicit ContentMessage(std::shared_ptr<const NewMessageContent> c) : c_(std::move(c)), props_(&c_->properties) {}
    const PropSource& props() const override { return props_; }
    uint32_t codepage() const override {
        for (const NewProperty& p : c_->properties)
            if (!p.named && (p.tag == tag::MessageCodepage || p.tag == tag::InternetCodepage) && p.value.size() >= 4)
                return ByteView(p.value).u32(0);
        return kCodepageWindows1252;
    }
    size_t recipient_count() const override { return c_->recipients.size(); }
    std::unique_ptr<PropSource> recipient(size_t i) const override {
        return std::make_unique<ContentProps>(&c_->recipients.at(i));
    }
    size_t attachment_count() const override { return c_->attachments.size(); }
    Attachment attachment(size_t i) const override {
        const NewAttachment& a = c_->attachments.at(i);
        Attachment out;
        out.props = std::make_unique<ContentProps>(&a.properties);
        if (a.message) out.message = std::make_unique<ContentMessage>(a.message);
        return out;
    }

private:
    std::shared_ptr<const NewMessageContent> c_;
    ContentProps props_;
};

// ---- conversions --------------------------------------------------------------------------------

// Values up to this size may become table cells (a folder's contents table repeats some of an
// item's properties); larger ones go from the source into blocks without being read whole, text
// too unless it has to be converted.
constexpr uint64_t kRowValueMax = 16 * 1024;

bool is_text(PropType t) {
    return t == ptype::String || t == ptype::String8 || t == ptype::MultipleString || t == ptype::MultipleString8;
}

uint32_t ansi_codepage(uint32_t cp) {
    // UTF-16 cannot be an 8-bit code page; a message claiming it gets the default.
    return cp == 0 || cp == 1200 || cp == 1201 ? kCodepageWindows1252 : cp;
}

Bytes join_multi(const std::vector<Bytes>& items) {
    Bytes out(4 + 4 * items.size(), 0);
    put_u32(out.data(), static_cast<uint32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        put_u32(out.data() + 4 + 4 * i, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), items[i].begin(), items[i].end());
    }
    return out;
}

// Brings a value to the store's text type; returns its new tag. Unicode stores keep 8-bit text
// as it is in property lists (it stays byte for byte what the source held) and convert it only
// for table cells, whose columns have the store's type (`cell`).
PropTag convert_text(PropTag tag, Bytes& value, uint32_t codepage, ndb::Format format, CopyReport& report,
                     bool cell = false) {
    const PropType type = tag_type(tag);
    const PropTag target = store_text_tag(tag, format);
    if (target == tag) return tag;
    if (format != ndb::Format::Ansi && !cell) return tag;
    auto one = [&](ByteView in) -> Bytes {
        if (format == ndb::Format::Ansi) {
            std::string out;
            if (!encode_8bit(decode_utf16le(in), ansi_codepage(codepage), out)) ++report.lossy_text_values;
            return Bytes(out.begin(), out.end());
        }
        return encode_utf16le(decode_8bit(in, codepage));
    };
    if (is_multi_valued(type)) {
        std::vector<Bytes> items;
        for (ByteView v : ltp::split_multi_value(type, value)) items.push_back(one(v));
        value = join_multi(items);
    } else {
        value = one(value);
    }
    return target;
}

// Whether a property list keeps a value byte for byte as the source holds it (see convert_text).
bool kept_as_is(PropTag tag, ndb::Format format) {
    return !is_text(tag_type(tag)) || format != ndb::Format::Ansi || store_text_tag(tag, format) == tag;
}

// Properties that name this message's place in its store: a copy gets its own.
bool store_relative(PropId id) {
    switch (id) {
    case 0x0FFF:  // PidTagEntryId
    case 0x0E09:  // PidTagParentEntryId
    case 0x0FFB:  // PidTagStoreEntryId
    case 0x0FFA:  // PidTagStoreRecordKey
    case 0x0FF6:  // PidTagInstanceKey
    case 0x0E08:  // PidTagMessageSize (computed for the copy)
    case 0x67F2:  // PidTagLtpRowId
    case 0x67F3:  // PidTagLtpRowVersion
        return true;
    default:
        return false;
    }
}

struct Converted {
    PropTag tag;
    std::variant<Bytes, ltp::PreparedValue> value;
};

class Writer {
public:
    Writer(StoreWriter::Impl& s, CopyReport& report) : s_(s), w_(*s.w), report_(report) {}

    // The properties of a list, converted: named ids mapped, text in the store's type, large
    // values streamed into blocks. `skip` drops store-relative properties (messages, attachments).
    // Two source properties can become one property here: maps written by other programs may
    // name one property under two ids. The first one met is kept and the others are counted as
    // skipped, so that the item is still copied.
    std::vector<Converted> convert(const PropSource& src, uint32_t codepage, bool skip_store_relative,
                                   const std::set<PropId>& taken) {
        std::vector<Converted> out;
        std::set<PropId> kept;
        for (const PropSource::Entry& e : src.list()) {
            PropId id = tag_id(e.tag);
            const PropType type = tag_type(e.tag);
            if (skip_store_relative ? store_relative(id) : (id == 0x67F2 || id == 0x67F3)) continue;
            if (!is_known_type(type) || type == ptype::Object) {
                if (type != ptype::Object) ++report_.skipped_properties;
                continue;
            }
            if (id >= 0x8000) {
                if (!e.named) {
                    ++report_.skipped_properties;
                    continue;
                }
                id = s_.name_map().id_for(*e.named);
            }
            if (taken.count(id)) continue;
            if (!kept.insert(id).second) {
                ++report_.skipped_properties;
                continue;
            }
            PropTag tag = make_tag(id, type);
            if (e.size > kRowValueMax && kept_as_is(tag, s_.format)) {
                auto stream = src.open(e);
                uint64_t size = stream->size();
                out.push_back(Converted{tag, ltp::PreparedValue{copy_stream(*stream), size}});
                continue;
            }
            Bytes value = src.read(e);
            tag = convert_text(tag, value, codepage, s_.format, report_);
            out.push_back(Converted{tag, std::move(value)});
        }
        return out;
    }

    // A large value into blocks of this store: a value that lives in a data tree of the source
    // is copied block by block (as stored, when both files store blocks alike); any other is
    // streamed through a builder.
    Bid copy_stream(ltp::ValueStream& stream) {
        if (const ndb::Node* node = stream.node()) return w_.copy_data_tree(node->data());
        ndb::NdbWriter::DataTreeBuilder b(w_);
        Bytes buf(256 * 1024);
        for (size_t n; (n = stream.read(buf.data(), buf.size())) > 0;) b.append(buf.data(), n);
        return b.finish();
    }

    Converted convert_given(const NewProperty& p, uint32_t codepage) {
        PropId id = p.named ? s_.name_map().id_for(*p.named) : tag_id(p.tag);
        Bytes value = p.value;
        PropTag tag = convert_text(make_tag(id, tag_type(p.tag)), value, codepage, s_.format, report_);
        return Converted{tag, std::move(value)};
    }

    static std::vector<ltp::PropertyValue> to_values(std::vector<Converted>& props) {
        std::vector<ltp::PropertyValue> out;
        for (Converted& c : props) {
            if (auto* b = std::get_if<Bytes>(&c.value)) out.push_back({c.tag, std::move(*b)});
            else out.push_back({c.tag, std::get<ltp::PreparedValue>(c.value)});
        }
        return out;
    }

    static const Bytes* find(const std::vector<Converted>& props, PropId id) {
        for (const Converted& c : props)
            if (tag_id(c.tag) == id) return std::get_if<Bytes>(&c.value);
        return nullptr;
    }

    WrittenMessage message(const MessageSource& src, const std::vector<NewProperty>& overrides,
                           const std::vector<std::vector<NewProperty>>& extra_recipients,
                           const std::vector<NewAttachment>& extra_attachments, int depth) {
        if (depth > 64) throw_corrupt(Corruption::Cycle, "attached items are nested too deeply");
        const uint32_t cp = src.codepage();
        // Properties: the given ones win over the copied ones.
        std::vector<Converted> props;
        std::set<PropId> taken;
        for (const NewProperty& p : overrides) {
            Converted c = convert_given(p, cp);
            taken.insert(tag_id(c.tag));
            props.push_back(std::move(c));
        }
        std::vector<Converted> copied = convert(src.props(), cp, true, taken);
        for (Converted& c : copied) props.push_back(std::move(c));

        std::vector<SlEntry> subnodes;
        // Recipients: one table whose columns are every property any recipient has.
        {
            std::vector<std::vector<ltp::TableEditor::Cell>> rows;
            std::vector<PropTag> columns = columns_for(recipient_columns(), s_.format);
            auto add_row = [&](std::vector<Converted> cells) {
                std::vector<ltp::TableEditor::Cell> row;
                for (Converted& c : cells) {
                    Bytes value;
                    if (auto* b = std::get_if<Bytes>(&c.value)) value = std::move(*b);
                    else {
                        auto pv = std::get<ltp::PreparedValue>(c.value);
                        value = w_.read_data(pv.data);
                        w_.release_tree(pv.data);
                    }
                    PropTag t = convert_text(c.tag, value, cp, s_.format, report_, true);
                    columns.push_back(t);
                    row.push_back({t, std::move(value)});
                }
                rows.push_back(std::move(row));
            };
            for (size_t i = 0; i < src.recipient_count(); ++i) add_row(convert(*src.recipient(i), cp, false, {}));
            for (const auto& r : extra_recipients) {
                std::vector<Converted> cells;
                for (const NewProperty& p : r) cells.push_back(convert_given(p, cp));
                add_row(std::move(cells));
            }
            // A column of one type per property id: the first type seen wins.
            std::vector<PropTag> unique;
            std::set<PropId> seen;
            for (PropTag t : columns)
                if (seen.insert(tag_id(t)).second) unique.push_back(t);
            ltp::TableEditor table(w_, unique);
            for (size_t i = 0; i < rows.size(); ++i) table.append_row(static_cast<uint32_t>(i), rows[i]);
            auto [data, sub] = table.flush();
            subnodes.push_back(SlEntry{ndb::kNidRecipientTable, data, sub});
        }
        // Attachments.
        std::vector<std::pair<Nid, std::vector<ltp::TableEditor::Cell>>> attach_rows;
        auto add_attachment = [&](const PropSource& aprops, const MessageSource* embedded, ltp::ValueStream* object,
                                  const std::vector<NewProperty>* given) {
            Nid nid = w_.allocate_nid(NidType::Attachment);
            std::vector<Converted> ap;
            std::set<PropId> ataken;
            if (given)
                for (const NewProperty& p : *given) {
                    Converted c = convert_given(p, cp);
                    ataken.insert(tag_id(c.tag));
                    ap.push_back(std::move(c));
                }
            std::vector<Converted> copied_a = convert(aprops, cp, true, ataken);
            for (Converted& c : copied_a) ap.push_back(std::move(c));
            std::vector<SlEntry> asubs;
            if (embedded) {
                WrittenMessage inner = message(*embedded, {}, {}, {}, depth + 1);
                Nid inner_nid = w_.allocate_nid(NidType::NormalMessage);
                asubs.push_back(SlEntry{inner_nid, inner.node.data, w_.write_subnodes(inner.node.subnodes)});
                Bytes object(8);
                put_u32(object.data(), inner_nid);
                put_u32(object.data() + 4, static_cast<uint32_t>(std::min<uint64_t>(inner.size, 0xFFFFFFFF)));
                ap.push_back(Converted{tag::AttachDataObject, std::move(object)});
            } else if (object) {
                uint64_t size = object->size();
                Bid data = copy_stream(*object);
                if (data) {
                    Nid object_nid = w_.allocate_nid(NidType::Ltp);
                    asubs.push_back(SlEntry{object_nid, data, 0});
                    Bytes ref(8);
                    put_u32(ref.data(), object_nid);
                    put_u32(ref.data() + 4, static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFF)));
                    ap.push_back(Converted{tag::AttachDataObject, std::move(ref)});
                } else {
                    ++report_.skipped_objects;
                }
            }
            // What readers and clients expect of every attachment.
            if (!find(ap, tag_id(tag::RenderingPosition))) ap.push_back(Converted{tag::RenderingPosition, Bytes{0xFF, 0xFF, 0xFF, 0xFF}});
            bool has_size = find(ap, tag_id(tag::AttachSize)) != nullptr;
            uint64_t extra = 0;
            for (const SlEntry& e : asubs) extra += w_.data_size(e.bidData) + w_.subnodes_data_size(e.bidSub);
            std::vector<ltp::PropertyValue> values = to_values(ap);
            ltp::BuiltNode pc = ltp::build_pc(w_, std::move(values), has_size ? 0 : tag::AttachSize, extra);
            // The row of the attachment table repeats a few of its properties.
            std::vector<ltp::TableEditor::Cell> row;
            for (const ltp::PropertyValue& v : pc_small_values(pc, ap, cp)) row.push_back({v.tag, std::get<Bytes>(v.value)});
            for (const SlEntry& e : pc.subnodes) asubs.push_back(e);
            subnodes.push_back(SlEntry{nid, pc.data, w_.write_subnodes(asubs)});
            attach_rows.emplace_back(nid, std::move(row));
        };
        for (size_t i = 0; i < src.attachment_count(); ++i) {
            MessageSource::Attachment a = src.attachment(i);
            add_attachment(*a.props, a.message.get(), a.object.get(), nullptr);
        }
        for (const NewAttachment& a : extra_attachments) {
            std::vector<NewProperty> none;
            ContentProps cprops(&none);
            std::unique_ptr<MessageSource> inner;
            if (a.message) inner = source_of(a.message);
            add_attachment(cprops, inner.get(), nullptr, &a.properties);
        }
        if (!attach_rows.empty()) {
            ltp::TableEditor table(w_, columns_for(attachment_columns(), s_.format));
            for (auto& [nid, row] : attach_rows) table.append_row(nid, row);
            auto [data, sub] = table.flush();
            subnodes.push_back(SlEntry{ndb::kNidAttachmentTable, data, sub});
        }
        // The property list, with the size the whole item takes.
        WrittenMessage out;
        for (const Converted& c : props)
            if (auto* b = std::get_if<Bytes>(&c.value); b && b->size() <= kRowValueMax) {
                Bytes v = *b;
                PropTag t = convert_text(c.tag, v, cp, s_.format, report_, true);
                out.row_values[t] = std::move(v);
            }
        uint64_t extra = 0;
        for (const SlEntry& e : subnodes) extra += w_.data_size(e.bidData) + w_.subnodes_data_size(e.bidSub);
        PropTag size_tag = make_tag(tag_id(tag::MessageSize), ptype::Integer32);
        ltp::BuiltNode pc = ltp::build_pc(w_, to_values(props), size_tag, extra);
        for (const SlEntry& e : pc.subnodes) subnodes.push_back(e);
        out.size = w_.data_size(pc.data) + extra;
        for (const SlEntry& e : pc.subnodes) out.size += w_.data_size(e.bidData);
        Bytes size_value(4);
        put_u32(size_value.data(), static_cast<uint32_t>(std::min<uint64_t>(out.size, 0x7FFFFFFF)));
        out.row_values[size_tag] = size_value;
        out.node.data = pc.data;
        out.node.subnodes = std::move(subnodes);
        return out;
    }

    // The attachment table's columns, taken from the attachment's own properties.
    std::vector<ltp::PropertyValue> pc_small_values(const ltp::BuiltNode& pc, const std::vector<Converted>& ap,
                                                   uint32_t cp) {
        std::vector<ltp::PropertyValue> out;
        for (PropTag t : columns_for(attachment_columns(), s_.format)) {
            const Bytes* b = find(ap, tag_id(t));
            if (!b) continue;
            Bytes v = *b;
            CopyReport ignored;
            PropTag have = convert_text(tag_of(ap, tag_id(t)), v, cp, s_.format, ignored, true);
            if (have == t) out.push_back({t, std::move(v)});
        }
        // The size may have been computed into the property list rather than given.
        if (!find(ap, tag_id(tag::AttachSize))) {
            Bytes v(4);
            put_u32(v.data(), pc.size_value);
            out.push_back({tag::AttachSize, v});
        }
        return out;
    }

private:
    static PropTag tag_of(const std::vector<Converted>& props, PropId id) {
        for (const Converted& c : props)
            if (tag_id(c.tag) == id) return c.tag;
        return 0;
    }

    StoreWriter::Impl& s_;
    ndb::NdbWriter& w_;
    CopyReport& report_;
};

}  // namespace

std::unique_ptr<MessageSource> source_of(const Message& message) { return std::make_unique<ReaderMessage>(message); }

std::unique_ptr<MessageSource> source_of(std::shared_ptr<const NewMessageContent> content) {
    return std::make_unique<ContentMessage>(std::move(content));
}

WrittenMessage write_message(StoreWriter::Impl& store, const MessageSource& source,
                             const std::vector<NewProperty>& overrides,
                             const std::vector<std::vector<NewProperty>>& extra_recipients,
                             const std::vector<NewAttachment>& extra_attachments, CopyReport& report) {
    Writer w(store, report);
    return w.message(source, overrides, extra_recipients, extra_attachments, 0);
}

}  // namespace pst::writing
