// libFuzzer target: any bytes as a PST file. The reader may refuse them with a pst::Error and
// nothing else: no crash, no sanitizer report, no other exception, no hang.
//
// Two passes over each input: the messaging API the program uses (open, walk the folders, read
// every item whole: properties, recipients, attachments, embedded items), and the layers below
// it over every node of the node B-tree, so that damage in nodes no folder reaches is explored
// too. Checksums are not enforced in this build (PST_FUZZING_IGNORE_CRC), so mutations reach the
// parsers behind them.
#include <cstddef>
#include <cstdint>

#include "pst/messaging/store.h"

namespace {

// Bounds on the work one input may cause, so that the fuzzer measures the reader's robustness
// and not the size of a legitimately large store.
struct Budget {
    int messages = 2000;
    int values = 50000;
    bool spend(int& counter) { return --counter >= 0; }
};

void drain(pst::ltp::ValueStream& s) {
    uint8_t buf[4096];
    uint64_t total = 0;
    while (size_t n = s.read(buf, sizeof buf)) {
        total += n;
        if (total > (16u << 20)) break;
    }
}

void read_set(const pst::PropertySet& props, Budget& b) {
    for (const pst::Property& p : props.list()) {
        if (!b.spend(b.values)) return;
        try {
            auto s = props.open(p.id());
            drain(*s);
            props.get_string(p.id());
            props.get_int64(p.id());
            props.get_time(p.id());
            if (pst::is_multi_valued(p.type()) && !p.in_subnode) {
                pst::Bytes v = props.read(p.id());
                pst::ltp::split_multi_value(p.type(), v);
            }
        } catch (const pst::Error&) {
        }
    }
}

void read_message(const pst::Message& m, Budget& b) {
    if (!b.spend(b.messages)) return;
    m.subject();
    m.message_class();
    m.sender_name();
    m.sender_email_address();
    m.message_size();
    m.delivery_time();
    read_set(m.properties(), b);
    for (size_t i = 0; i < m.recipient_count(); ++i) {
        try {
            pst::Recipient r = m.recipient(i);
            r.display_name();
            read_set(r.properties(), b);
        } catch (const pst::Error&) {
        }
    }
    for (size_t i = 0; i < m.attachment_count(); ++i) {
        try {
            pst::Attachment a = m.attachment(i);
            a.filename();
            read_set(a.properties(), b);
            if (a.has_data()) drain(*a.open_data());
            if (a.is_embedded_message()) read_message(a.embedded_message(), b);
        } catch (const pst::Error&) {
        }
    }
}

void messaging_pass(const std::shared_ptr<const pst::ByteSource>& source) {
    Budget b;
    try {
        pst::Store store = pst::Store::open(source);
        store.display_name();
        store.record_key();
        read_set(store.properties(), b);
        store.walk([&](const pst::Folder& f, int) {
            f.container_class();
            read_set(f.properties(), b);
            store.folder_by_path(f.path());
            for (size_t i = 0; i < f.item_count() && b.messages > 0; ++i) {
                try {
                    read_message(f.item(i), b);
                } catch (const pst::Error&) {
                }
            }
            for (size_t i = 0; i < f.associated_item_count() && b.messages > 0; ++i) {
                try {
                    read_message(f.associated_item(i), b);
                } catch (const pst::Error&) {
                }
            }
        });
    } catch (const pst::Error&) {
    }
}

void node_pass(const std::shared_ptr<const pst::ByteSource>& source) {
    try {
        auto ndb = pst::ndb::Ndb::open(source);
        int nodes = 0;
        ndb->for_each_node([&](const pst::ndb::NbtEntry& e) {
            try {
                pst::ndb::Node node(ndb, e.nid, e.bidData, e.bidSub);
                node.data().size();
                for (const auto& sub : node.subnodes().entries()) pst::ndb::DataTree(ndb, sub.bidData).size();
                pst::ltp::Heap heap(node);
                if (heap.client_signature() == pst::ltp::client_sig::PropertyContext) {
                    auto pc = std::make_shared<const pst::ltp::PropertyContext>(node);
                    Budget b;
                    read_set(pst::PropertySet(pst::make_pc_source(pc), nullptr, 1252), b);
                } else if (heap.client_signature() == pst::ltp::client_sig::TableContext) {
                    auto tc = std::make_shared<const pst::ltp::TableContext>(node);
                    for (size_t i = 0; i < tc->row_count() && i < 1000; ++i) {
                        Budget b;
                        read_set(pst::PropertySet(pst::make_row_source(tc, tc->row(i)), nullptr, 1252), b);
                    }
                }
            } catch (const pst::Error&) {
            }
            return ++nodes < 5000;
        });
    } catch (const pst::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto source = std::make_shared<const pst::MemorySource>(data, size);
    messaging_pass(source);
    node_pass(source);
    return 0;
}
