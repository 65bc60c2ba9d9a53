/*
 * Tells a chain of misreadings as one phrase, in the chain's order; an empty chain gives an empty
 * string.
 */
#include "repair_chain.h"

namespace engine {

std::string RepairChainLine(const RepairResult& r, std::string_view savedAs) {
    const std::span<const MisreadCode> codes = MisreadCodes();
    const std::vector<Misreading>& chain = r.chain;
    std::string out;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (i == 0) out += std::string(codes[chain[i].savedIn].name) + " ";
        else out += ", ";
        out += "read as " + std::string(codes[chain[i].readAs].name) + ", saved as ";
        // A step's result is what the next step was saved in; only the last takes savedAs.
        out += i + 1 < chain.size() ? codes[chain[i + 1].savedIn].name : savedAs;
    }
    return out;
}

}  // namespace engine
