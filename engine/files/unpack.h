#pragma once
// UU and Base64 unpacking of one block, in place in the block buffer. Nothing is carried from
// one block to the next, and neither unpacking ever fails: bytes that do not fit the encoding
// are decoded or copied all the same.

#include <cstdint>

namespace engine {

class BlockFile;

void UnpackUuBlock(BlockFile& block);
void UnpackBase64Block(BlockFile& block);
std::uint8_t NextUuDigit(BlockFile& block);
// 0..63, -1 for a byte outside the alphabet, 0 once the data has ended.
int NextBase64Digit(BlockFile& block);

}  // namespace engine
