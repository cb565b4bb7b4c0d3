// Copy-on-write B-tree over 512-byte pages, for the node and the block B-trees of NdbWriter.
//
// Pages are loaded on demand into a tree of PageNodes. Any change marks the page and every page
// above it dirty; commit() writes the dirty pages bottom-up, each to a new place with a new page
// id, and hands the places they leave to the writer, which frees them after the header commit.
// Intermediate keys are always the smallest key below them, which is what readers descend by.
// Appends at the high end (ids only grow) split pages so that the left page stays full.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "pst/ndb/ndb_format.h"
#include "pst/ndb/ndb_writer.h"
#include "pst/util/crc.h"

namespace pst::ndb {

// Node B-tree entries are keyed by their nid and block B-tree entries by bid_key of their bid, so
// both trees compare plain integers.
inline uint64_t entry_key(const NbtEntry& e) { return e.nid; }
inline uint64_t entry_key(const BbtEntry& e) { return bid_key(e.bref.bid); }

// Each instance serves one tree. The NdbWriter passed in supplies page reads, space, page ids and
// the write buffer. The in-memory PageNode tree mirrors the pages on disk: a Child whose node is
// null is known only by its key and place, and is read the first time a descent needs it. Callers
// change the tree with put and erase and make the change durable with commit, whose returned Bref
// is what the header must name.
template <class Entry>
class BTreeWriter {
public:
    BTreeWriter(NdbWriter& writer, PageType type, Bref root) : w_(writer), type_(type) { reset(root); }

    // Drops every in-memory page. The root is read again from `root` on first use, so uncommitted
    // changes are lost.
    void reset(Bref root) {
        root_ = std::make_unique<PageNode>();
        root_->bref = root;
        root_->loaded = false;
        loaded_pages_ = 0;
    }

    // A new, empty tree: one leaf page with no entries, written at the next commit.
    void make_empty() {
        // The new root has a zero bid, so when it is first written drop_page frees nothing.
        root_ = std::make_unique<PageNode>();
        root_->dirty = true;
        loaded_pages_ = 1;
    }

    // Every change marks each page on its path dirty, so the root alone tells whether anything
    // awaits commit.
    bool dirty() const { return root_->dirty; }

    std::optional<Entry> find(uint64_t key) {
        PageNode* n = root_.get();
        for (;;) {
            load(*n);
            if (n->level == 0) {
                auto it = lower(n->leaves, key);
                if (it != n->leaves.end() && entry_key(*it) == key) return *it;
                return std::nullopt;
            }
            size_t i = child_index(*n, key);
            // npos means the key is below the first child's key, which is the smallest key in the
            // tree, so the key cannot be present.
            if (i == npos) return std::nullopt;
            n = child(*n, i);
        }
    }

    void put(const Entry& e) {
        // A non-null result is the right half of a root that overflowed; the tree then grows one
        // level.
        std::unique_ptr<PageNode> split = insert(*root_, e);
        if (split) {
            auto top = std::make_unique<PageNode>();
            top->level = root_->level + 1;
            top->loaded = true;
            top->dirty = true;
            Child left;
            // The old root keeps its bref, so commit hands that place back when it rewrites the
            // page. The new right half has no place yet (zero bid) until write gives it one.
            left.key = first_key(*root_);
            left.bref = root_->bref;
            left.node = std::move(root_);
            Child right;
            right.key = first_key(*split);
            right.node = std::move(split);
            top->children.push_back(std::move(left));
            top->children.push_back(std::move(right));
            root_ = std::move(top);
        }
    }

    bool erase(uint64_t key) {
        bool removed = erase_in(*root_, key);
        // A root left with a single child hands the root over to it.
        while (removed && root_->level > 0 && root_->children.size() == 1) {
            Child c = std::move(root_->children[0]);
            if (!c.node) {
                c.node = std::make_unique<PageNode>();
                c.node->bref = c.bref;
            }
            load(*c.node);
            drop_page(*root_);
            root_ = std::move(c.node);
            root_->dirty = true;
        }
        // Erasing the last entry under an inner root leaves it with no children, so it is replaced
        // by an empty leaf like the one make_empty builds.
        if (removed && root_->level > 0 && root_->children.empty()) {
            drop_page(*root_);
            auto empty = std::make_unique<PageNode>();
            empty->loaded = true;
            empty->dirty = true;
            root_ = std::move(empty);
        }
        return removed;
    }

    // Visits every entry in key order; stops when `visit` returns false.
    template <class Visit>
    void for_each(Visit&& visit) {
        walk(*root_, visit);
    }
    // Visits the place of every page of the committed or loaded tree (rebuilding the maps).
    template <class Visit>
    void for_each_page(Visit&& visit) {
        walk_pages(*root_, visit);
    }

    // Writes the dirty pages; returns the new root.
    Bref commit() {
        // A root that was never loaded cannot have changed, so the committed root stays as it is.
        if (!root_->loaded) return root_->bref;
        write(*root_);
        // For example, if 5000 pages are loaded, the count exceeds kCachedPages (4096). Only the
        // root is then kept, and its children are read again from the brefs that write just
        // stored.
        if (loaded_pages_ > kCachedPages) {
            // Keep memory bounded: forget the clean pages below the root.
            for (auto& c : root_->children) c.node.reset();
            loaded_pages_ = 1;
        }
        return root_->bref;
    }

    Bref root() const { return root_->bref; }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr size_t kCachedPages = 4096;

    struct PageNode;
    // key is the smallest key under this child. bref is its place on disk, refreshed by write
    // whenever the child is rewritten.
    struct Child {
        uint64_t key = 0;
        Bref bref;
        std::unique_ptr<PageNode> node;  // null until loaded
    };
    // loaded defaults to true because pages built in memory have nothing to read; pages known only
    // by their place are created with loaded set to false.
    struct PageNode {
        unsigned level = 0;
        Bref bref;
        bool loaded = true;
        bool dirty = false;
        std::vector<Entry> leaves;
        std::vector<Child> children;
    };

    size_t leaf_size() const;
    // For example, ANSI NBT leaves take 16 bytes of 496, so 31 fit per page; Unicode NBT leaves
    // take 32 bytes of 488, so 15 fit.
    size_t leaf_capacity() const { return w_.layout().bt_entries_size / leaf_size(); }
    size_t inner_capacity() const { return w_.layout().bt_entries_size / w_.layout().bt_entry_size; }

    static typename std::vector<Entry>::iterator lower(std::vector<Entry>& v, uint64_t key) {
        return std::lower_bound(v.begin(), v.end(), key, [](const Entry& e, uint64_t k) { return entry_key(e) < k; });
    }
    static size_t child_index(const PageNode& n, uint64_t key) {
        // The last child whose key is not above `key`.
        size_t lo = 0, hi = n.children.size();
        // With child keys 10, 20, 30: key 25 ends with lo 2 and picks child 1, key 30 picks child
        // 2, and key 5 ends with lo 0 and yields npos.
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (n.children[mid].key <= key) lo = mid + 1;
            else hi = mid;
        }
        return lo == 0 ? npos : lo - 1;
    }
    static uint64_t first_key(const PageNode& n) {
        // An empty leaf reports 0. erase_in removes emptied children rather than taking their key
        // from this.
        return n.level == 0 ? (n.leaves.empty() ? 0 : entry_key(n.leaves.front())) : n.children.front().key;
    }

    PageNode* child(PageNode& n, size_t i) {
        Child& c = n.children[i];
        if (!c.node) {
            c.node = std::make_unique<PageNode>();
            c.node->bref = c.bref;
            c.node->loaded = false;
        }
        load(*c.node);
        // A child that is not exactly one level lower, including a page that names itself, would
        // let descent loop or read entries of the wrong kind.
        if (c.node->level + 1 != n.level)
            throw_corrupt(Corruption::Cycle, "a B-tree page at offset " + std::to_string(c.bref.ib) +
                                                 " is not one level below its parent");
        return c.node.get();
    }

    void load(PageNode& n) {
        if (n.loaded) return;
        const Layout& l = w_.layout();
        Bytes page(l.page_size);
        w_.file_->read_at(n.bref.ib, page.data(), page.size());
        PageTrailer t = PageTrailer::parse(page, l);
        auto where = [&] { return "the B-tree page at offset " + std::to_string(n.bref.ib); };
        // The trailer must carry this tree's page type twice and the bid the parent recorded. The
        // CRC covers everything before the trailer.
        if (t.ptype != static_cast<uint8_t>(type_) || t.ptypeRepeat != t.ptype || t.bid != n.bref.bid)
            throw_corrupt(Corruption::BadSignature, where() + " is not the page its parent names");
        if (t.dwCRC != crc32(page.data(), l.page_crc_size))
            throw_corrupt(Corruption::CrcMismatch, where() + " fails its checksum");
        BtPageInfo info = BtPageInfo::parse(page, l);
        // The level bound and the size checks keep the loop below inside the entries area: cEnt
        // entries of cbEnt bytes must fit in bt_entries_size. Entries wider than this layout's
        // size are accepted and read at their stored stride.
        if (info.cLevel > 8) throw_corrupt(Corruption::AbsurdCount, where() + " claims too many levels");
        size_t esize = info.cLevel ? l.bt_entry_size : leaf_size();
        if (info.cbEnt < esize || static_cast<size_t>(info.cEnt) * info.cbEnt > l.bt_entries_size)
            throw_corrupt(Corruption::Malformed, where() + " has impossible entry counts");
        n.level = info.cLevel;
        ByteView view(page);
        for (unsigned i = 0; i < info.cEnt; ++i) {
            ByteView e = view.sub(i * info.cbEnt, info.cbEnt);
            if (n.level == 0) n.leaves.push_back(Entry::parse(e, l));
            else {
                BtEntry be = BtEntry::parse(e, l);
                // Block B-tree keys go through bid_key, so inner keys compare the same way as leaf
                // keys.
                uint64_t key = type_ == PageType::BBT ? bid_key(be.btkey) : be.btkey;
                n.children.push_back(Child{key, be.bref, nullptr});
            }
        }
        n.loaded = true;
        ++loaded_pages_;
    }

    void drop_page(PageNode& n) {
        // A written page's space is only queued (fresh is false), because the committed header may
        // still name it. A zero bid means the page was never written.
        if (n.bref.bid != 0) w_.free_space(n.bref.ib, w_.layout().page_size, false);
        n.bref = Bref{};
    }

    std::unique_ptr<PageNode> insert(PageNode& n, const Entry& e) {
        load(n);
        const uint64_t key = entry_key(e);
        n.dirty = true;
        if (n.level == 0) {
            auto it = lower(n.leaves, key);
            // An existing key is overwritten in place, so put also updates entries and never
            // splits in that case.
            if (it != n.leaves.end() && entry_key(*it) == key) {
                *it = e;
                return nullptr;
            }
            bool at_end = it == n.leaves.end();
            n.leaves.insert(it, e);
            if (n.leaves.size() <= leaf_capacity()) return nullptr;
            auto right = std::make_unique<PageNode>();
            right->level = 0;
            right->dirty = true;
            // Example with capacity 31: a 32nd entry appended at the end gives keep 31, so the
            // left page stays full and the right holds only the new entry. If the entry lands
            // elsewhere, keep is 16 and each side gets 16.
            size_t keep = at_end ? n.leaves.size() - 1 : n.leaves.size() / 2;
            right->leaves.assign(n.leaves.begin() + static_cast<long>(keep), n.leaves.end());
            n.leaves.resize(keep);
            ++loaded_pages_;
            return right;
        }
        size_t i = child_index(n, key);
        // A key below every child's key goes into the first child. Its key is then lowered by
        // first_key, so the parent still holds the minimum.
        if (i == npos) i = 0;
        PageNode* c = child(n, i);
        std::unique_ptr<PageNode> split = insert(*c, e);
        n.children[i].key = first_key(*c);
        if (!split) return nullptr;
        bool at_end = i + 1 == n.children.size();
        uint64_t split_key = first_key(*split);
        // The new sibling has no place yet; write fills in its bref when the sibling is first
        // written.
        n.children.insert(n.children.begin() + static_cast<long>(i + 1), Child{split_key, Bref{}, std::move(split)});
        if (n.children.size() <= inner_capacity()) return nullptr;
        auto right = std::make_unique<PageNode>();
        right->level = n.level;
        right->dirty = true;
        // Same rule as for leaves: when the split came from the last child, all but the new last
        // child stay on the left.
        size_t keep = at_end ? n.children.size() - 1 : n.children.size() / 2;
        for (size_t k = keep; k < n.children.size(); ++k) right->children.push_back(std::move(n.children[k]));
        n.children.resize(keep);
        ++loaded_pages_;
        return right;
    }

    bool erase_in(PageNode& n, uint64_t key) {
        load(n);
        if (n.level == 0) {
            auto it = lower(n.leaves, key);
            if (it == n.leaves.end() || entry_key(*it) != key) return false;
            n.leaves.erase(it);
            n.dirty = true;
            return true;
        }
        size_t i = child_index(n, key);
        if (i == npos) return false;
        PageNode* c = child(n, i);
        if (!erase_in(*c, key)) return false;
        n.dirty = true;
        bool empty = c->level == 0 ? c->leaves.empty() : c->children.empty();
        // An emptied child is removed and its page given up. Otherwise the child's key is
        // refreshed, since the removed key may have been its smallest.
        if (empty) {
            drop_page(*c);
            n.children.erase(n.children.begin() + static_cast<long>(i));
        } else {
            n.children[i].key = first_key(*c);
        }
        return true;
    }

    template <class Visit>
    bool walk(PageNode& n, Visit& visit) {
        load(n);
        if (n.level == 0) {
            for (const Entry& e : n.leaves)
                if (!visit(e)) return false;
            return true;
        }
        for (size_t i = 0; i < n.children.size(); ++i) {
            // Only leaves that this walk loaded itself and that hold no changes are dropped. Inner
            // pages stay, and loaded_pages_ is kept in step.
            bool was_loaded = static_cast<bool>(n.children[i].node);
            PageNode* c = child(n, i);
            bool go_on = walk(*c, visit);
            // A full walk does not keep the whole tree in memory.
            if (!was_loaded && !c->dirty && c->level == 0) {
                n.children[i].node.reset();
                --loaded_pages_;
            }
            if (!go_on) return false;
        }
        return true;
    }

    template <class Visit>
    void walk_pages(PageNode& n, Visit& visit) {
        load(n);
        // Pages created since the last commit have a zero bid and no place yet, so they are not
        // visited.
        if (n.bref.bid != 0) visit(n.bref);
        for (size_t i = 0; i < n.children.size(); ++i) {
            bool was_loaded = static_cast<bool>(n.children[i].node);
            PageNode* c = child(n, i);
            walk_pages(*c, visit);
            if (!was_loaded && !c->dirty && c->level == 0) {
                n.children[i].node.reset();
                --loaded_pages_;
            }
        }
    }

    void write(PageNode& n) {
        if (!n.dirty) return;
        const Layout& l = w_.layout();
        // Children are written before their parent, because each child's new bref must be known
        // before the parent's entry for it is encoded.
        for (auto& c : n.children) {
            if (c.node && c.node->dirty) {
                write(*c.node);
                c.bref = c.node->bref;
            }
        }
        // Children were written first: no other write is reserved while this page is filled in
        // the write buffer, where it joins its neighbours in one write.
        Ib ib = w_.allocate(l.page_size, l.page_size);
        // Every write takes a new page id from the working header, so a rewritten page never keeps
        // its old bid.
        Bid bid = w_.working_.bidNextP++;
        uint8_t* page = w_.reserve_write(ib, l.page_size);
        std::memset(page, 0, l.page_size);
        BtPageInfo info;
        info.cLevel = n.level;
        if (n.level == 0) {
            info.cbEnt = static_cast<unsigned>(leaf_size());
            info.cEntMax = static_cast<unsigned>(leaf_capacity());
            info.cEnt = static_cast<unsigned>(n.leaves.size());
            for (size_t i = 0; i < n.leaves.size(); ++i) n.leaves[i].write(page + i * info.cbEnt, l);
        } else {
            info.cbEnt = static_cast<unsigned>(l.bt_entry_size);
            info.cEntMax = static_cast<unsigned>(inner_capacity());
            info.cEnt = static_cast<unsigned>(n.children.size());
            for (size_t i = 0; i < n.children.size(); ++i) {
                BtEntry be;
                be.btkey = n.children[i].key;
                be.bref = n.children[i].bref;
                be.write(page + i * info.cbEnt, l);
            }
        }
        info.write(page, l);
        seal_page(page, type_, ib, bid, l);
        ++w_.stats_.pages_written;
        w_.stats_.bytes_written += l.page_size;
        // The old place is queued and released only after the header naming the new root is
        // written; then the page takes its new id and place.
        drop_page(n);
        n.bref = Bref{bid, ib};
        n.dirty = false;
    }

    NdbWriter& w_;
    PageType type_;
    std::unique_ptr<PageNode> root_;
    size_t loaded_pages_ = 0;
};

// Leaf entry widths come from the layout: nbt_entry_size for the node tree, bbt_entry_size for the
// block tree.
template <>
inline size_t BTreeWriter<NbtEntry>::leaf_size() const { return w_.layout().nbt_entry_size; }
template <>
inline size_t BTreeWriter<BbtEntry>::leaf_size() const { return w_.layout().bbt_entry_size; }

}  // namespace pst::ndb
