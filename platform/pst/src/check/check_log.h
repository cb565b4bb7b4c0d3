// What both halves of the structural check share: where they write what they find, and the hand-off
// from the node database's half to the messaging half.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pst/check/check.h"
#include "pst/ndb/ndb.h"

namespace pst::checking {

// Faults and notes go into the report up to the options' limit; every fault is counted, kept or not.
class CheckLog {
protected:
    CheckLog(CheckReport& report, const CheckOptions& options) : rep_(report), opt_(options) {}

    void fault(const std::string& text) {
        if (rep_.faults.size() < opt_.max_faults) rep_.faults.push_back(text);
        ++rep_.fault_count;
    }
    void note(const std::string& text) {
        if (rep_.notes.size() < opt_.max_faults) rep_.notes.push_back(text);
    }
    // A fault for a file this library wrote, a note for one from elsewhere.
    void strict(const std::string& text) {
        if (opt_.strict) fault(text);
        else note(text);
    }

    CheckReport& rep_;
    const CheckOptions& opt_;
};

// The lists, tables and messaging part (check_messaging.cpp).
void check_messaging(const std::shared_ptr<ndb::Ndb>& ndb, const std::vector<ndb::NbtEntry>& nodes,
                     CheckReport& report, const CheckOptions& options);

}  // namespace pst::checking
