"""Packs built-in pictures into the LZ format that src/base/lz.h describes and unpacks."""

WORD_BITS = 16
ITEMS_PER_FLAG_BYTE = 8
SHORTEST_REFERENCE = 3  # A reference takes two bytes, so a shorter one would save nothing.
LENGTH_BITS_TRIED = (4, 6, 8)
CANDIDATES_TRIED = 64


def _longest_match(data, position, candidates, max_length, max_distance):
    """The (length, distance) of the best of the earlier places where the same bytes begin."""
    best_length, best_distance = 0, 0
    limit = min(max_length, len(data) - position)
    for start in reversed(candidates[-CANDIDATES_TRIED:]):
        if position - start > max_distance or best_length == limit:
            break
        length = SHORTEST_REFERENCE
        while length < limit and data[start + length] == data[position + length]:
            length += 1
        if length > best_length:
            best_length, best_distance = length, position - start
    return best_length, best_distance


def _items(data, length_bits):
    """Yields each literal as one byte and each reference as two."""
    places = {}
    position = 0
    while position < len(data):
        candidates = places.get(data[position:position + SHORTEST_REFERENCE], [])
        length, distance = _longest_match(data, position, candidates, 1 << length_bits,
                                          1 << (WORD_BITS - length_bits))
        if length:
            yield ((distance - 1) << length_bits | (length - 1)).to_bytes(2, "big")
        else:
            length = 1
            yield data[position:position + 1]
        for start in range(position, position + length):
            places.setdefault(data[start:start + SHORTEST_REFERENCE], []).append(start)
        position += length


def _stream(data, length_bits):
    items = list(_items(data, length_bits))
    stream = bytearray([length_bits])
    for first in range(0, len(items), ITEMS_PER_FLAG_BYTE):
        group = items[first:first + ITEMS_PER_FLAG_BYTE]
        stream.append(sum(0x80 >> index for index, item in enumerate(group) if len(item) == 2))
        stream += b"".join(group)
    return bytes(stream)


def pack_stream(data: bytes) -> bytes:
    """The length-bit count and the stream: what lz_unpack_into takes."""
    return min((_stream(bytes(data), bits) for bits in LENGTH_BITS_TRIED), key=len)


def pack(data: bytes) -> bytes:
    """The 24-bit size, the length-bit count and the stream: what lz_unpack takes."""
    return len(data).to_bytes(3, "little") + pack_stream(data)
