// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/HeifCanvas.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "pictures/Picture.h"
#include "pictures/PictureLimits.h"

namespace kalivue {

namespace {

constexpr std::uint32_t FourCc(const char (&name)[5]) {
  return std::uint32_t{static_cast<unsigned char>(name[0])} << 24 |
         std::uint32_t{static_cast<unsigned char>(name[1])} << 16 |
         std::uint32_t{static_cast<unsigned char>(name[2])} << 8 | std::uint32_t{static_cast<unsigned char>(name[3])};
}

// The most bytes of a box read whole (item locations, references): far more
// than a camera's file holds, little memory.
constexpr std::uint64_t kMostBoxBytes = std::uint64_t{4} << 20;
// As many boxes in a box, items and extents of an item as libheif takes.
constexpr std::size_t kMostChildren = 20000;
constexpr std::uint64_t kMostItems = 20000;
constexpr std::uint64_t kMostExtents = 32;
// Derived pictures drawn from derived pictures: a camera nests two.
constexpr int kMostNesting = 8;

// Boxes this reader cannot follow; the caller's "bad file" at the edge.
struct Unreadable {};

// Where a box's payload lies in the file.
struct Box {
  std::uint32_t type = 0;
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  std::uint64_t End() const { return start + size; }
};

std::vector<unsigned char> BytesAt(RandomAccess& bytes, std::uint64_t offset, std::uint64_t n) {
  std::vector<unsigned char> out;
  if (offset > bytes.Size() || !bytes.Seek(offset)) return out;
  out.resize(static_cast<std::size_t>(std::min(n, bytes.Size() - offset)));
  out.resize(bytes.Read(out.data(), out.size()));
  return out;
}

// Big-endian fields, read in turn; a read past the end throws Unreadable.
class Fields {
 public:
  explicit Fields(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  // A field of 0 to 8 bytes.
  std::uint64_t Read(std::size_t count) {
    if (count > bytes_.size() - at_) throw Unreadable{};
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value << 8 | bytes_[at_++];
    return value;
  }
  std::size_t Offset() const { return at_; }
  std::size_t Left() const { return bytes_.size() - at_; }
  void SkipTo(std::size_t offset) {
    if (offset < at_ || offset > bytes_.size()) throw Unreadable{};
    at_ = offset;
  }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t at_ = 0;
};

// The box whose header starts at `at`, inside a parent ending at `end`.
Box BoxAt(RandomAccess& bytes, std::uint64_t at, std::uint64_t end) {
  Fields header(BytesAt(bytes, at, std::min<std::uint64_t>(16, end - at)));
  std::uint64_t size = header.Read(4);
  const auto type = static_cast<std::uint32_t>(header.Read(4));
  std::uint64_t headerSize = 8;
  if (size == 1) {
    size = header.Read(8);
    headerSize = 16;
  } else if (size == 0) {
    size = end - at;  // to the end of its parent
  }
  if (size < headerSize || size > end - at) throw Unreadable{};
  return {type, at + headerSize, size - headerSize};
}

std::vector<Box> Children(RandomAccess& bytes, std::uint64_t start, std::uint64_t end) {
  std::vector<Box> boxes;
  for (std::uint64_t at = start; at < end && end - at >= 8; at = boxes.back().End()) {
    if (boxes.size() == kMostChildren) throw Unreadable{};
    boxes.push_back(BoxAt(bytes, at, end));
  }
  return boxes;
}

Fields Payload(RandomAccess& bytes, const Box& box) {
  if (box.size > kMostBoxBytes) throw Unreadable{};
  std::vector<unsigned char> payload = BytesAt(bytes, box.start, box.size);
  if (payload.size() != box.size) throw Unreadable{};
  return Fields(std::move(payload));
}

// Offset and length fields in "iloc" are 0, 4 or 8 bytes; libheif reads any
// other size as none.
std::size_t FieldSize(std::uint64_t code) { return code == 4 || code == 8 ? static_cast<std::size_t>(code) : 0; }

struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Links between items, sorted by the item they start from; a few bytes each,
// however many a damaged "iref" holds.
class Links {
 public:
  using Link = std::pair<std::uint32_t, std::uint32_t>;
  void Add(std::uint32_t from, std::uint32_t to) { links_.emplace_back(from, to); }
  void Sort() { std::ranges::sort(links_); }
  // The links from `from`, in the order of the items they lead to.
  std::span<const Link> From(std::uint32_t from) const {
    const auto [start, end] = std::equal_range(links_.begin(), links_.end(), Link(from, 0),
                                               [](const Link& a, const Link& b) { return a.first < b.first; });
    return {start, end};
  }

 private:
  std::vector<Link> links_;
};

struct Item {
  std::uint32_t type = 0;
  std::uint64_t method = 0;  // 0: in the file, 1: in "idat"; libheif 1.15 reads no other
  std::uint64_t base = 0;
  std::vector<Extent> extents;
};

// What the "meta" box says of the items that make up the primary picture.
struct Meta {
  std::uint32_t primary = 0;
  std::map<std::uint32_t, Item> items;
  Links tiles;   // derived item -> the items it is drawn from
  Links planes;  // item -> its auxiliary (alpha) items
  std::optional<Box> idat;
};

void ReadItemTypes(RandomAccess& bytes, const Box& iinf, Meta* meta) {
  Fields header(BytesAt(bytes, iinf.start, std::min<std::uint64_t>(iinf.size, 8)));
  const std::uint64_t version = header.Read(4) >> 24;
  const std::uint64_t countSize = version == 0 ? 2 : 4;
  header.Read(countSize);
  for (const Box& infe : Children(bytes, iinf.start + 4 + countSize, iinf.End())) {
    if (infe.type != FourCc("infe")) continue;
    Fields entry(BytesAt(bytes, infe.start, std::min<std::uint64_t>(infe.size, 12)));
    const std::uint64_t entryVersion = entry.Read(4) >> 24;
    if (entryVersion < 2) continue;  // no item type
    const auto id = static_cast<std::uint32_t>(entry.Read(entryVersion == 2 ? 2 : 4));
    entry.Read(2);
    meta->items[id].type = static_cast<std::uint32_t>(entry.Read(4));
  }
}

void ReadLocations(Fields iloc, Meta* meta) {
  const std::uint64_t version = iloc.Read(4) >> 24;
  const std::uint64_t sizes = iloc.Read(2);
  const std::size_t offsetSize = FieldSize(sizes >> 12 & 15);
  const std::size_t lengthSize = FieldSize(sizes >> 8 & 15);
  const std::size_t baseSize = FieldSize(sizes >> 4 & 15);
  const std::size_t indexSize = version > 1 ? FieldSize(sizes & 15) : 0;
  const std::uint64_t count = iloc.Read(version < 2 ? 2 : 4);
  if (count > kMostItems) throw Unreadable{};
  for (std::uint64_t i = 0; i < count; ++i) {
    Item& item = meta->items[static_cast<std::uint32_t>(iloc.Read(version < 2 ? 2 : 4))];
    item.method = version >= 1 ? iloc.Read(2) & 15 : 0;
    iloc.Read(2);  // data reference
    item.base = iloc.Read(baseSize);
    const std::uint64_t extents = iloc.Read(2);
    if (extents > kMostExtents) throw Unreadable{};
    item.extents.clear();
    for (std::uint64_t e = 0; e < extents; ++e) {
      iloc.Read(indexSize);
      const std::uint64_t offset = iloc.Read(offsetSize);
      item.extents.push_back({offset, iloc.Read(lengthSize)});
    }
  }
}

void ReadReferences(Fields iref, Meta* meta) {
  const std::size_t idSize = (iref.Read(4) >> 24) == 0 ? 2 : 4;
  while (iref.Left() >= 8) {
    const std::size_t start = iref.Offset();
    const std::uint64_t size = iref.Read(4);
    const std::uint64_t type = iref.Read(4);
    if (size < 8 || size > iref.Left() + 8) throw Unreadable{};
    const auto from = static_cast<std::uint32_t>(iref.Read(idSize));
    const std::uint64_t count = iref.Read(2);
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto to = static_cast<std::uint32_t>(iref.Read(idSize));
      if (type == FourCc("dimg")) meta->tiles.Add(from, to);
      if (type == FourCc("auxl")) meta->planes.Add(to, from);
    }
    iref.SkipTo(start + static_cast<std::size_t>(size));
  }
}

Meta ReadMeta(RandomAccess& bytes) {
  std::optional<Box> metaBox;
  for (std::uint64_t at = 0, seen = 0; !metaBox && at < bytes.Size() && bytes.Size() - at >= 8; ++seen) {
    if (seen == kMostChildren) throw Unreadable{};
    const Box box = BoxAt(bytes, at, bytes.Size());
    if (box.type == FourCc("meta")) metaBox = box;
    at = box.End();
  }
  if (!metaBox || metaBox->size < 4) throw Unreadable{};
  Meta meta;
  bool hasPrimary = false;
  for (const Box& box : Children(bytes, metaBox->start + 4, metaBox->End())) {
    switch (box.type) {
      case FourCc("pitm"): {
        Fields pitm = Payload(bytes, box);
        meta.primary = static_cast<std::uint32_t>(pitm.Read((pitm.Read(4) >> 24) == 0 ? 2 : 4));
        hasPrimary = true;
        break;
      }
      case FourCc("iinf"): ReadItemTypes(bytes, box, &meta); break;
      case FourCc("iloc"): ReadLocations(Payload(bytes, box), &meta); break;
      case FourCc("iref"): ReadReferences(Payload(bytes, box), &meta); break;
      case FourCc("idat"): meta.idat = box; break;
      default: break;
    }
  }
  if (!hasPrimary) throw Unreadable{};
  meta.tiles.Sort();
  meta.planes.Sort();
  return meta;
}

// Walks the items the primary picture is drawn from, each once.
class CanvasCheck {
 public:
  CanvasCheck(RandomAccess& bytes, const Meta& meta) : bytes_(bytes), meta_(meta) {}

  void Check(std::uint32_t id, int depth) {
    if (checked_.contains(id)) return;
    if (depth > kMostNesting || !open_.insert(id).second) throw Unreadable{};
    const auto item = meta_.items.find(id);
    const std::uint32_t type = item == meta_.items.end() ? 0 : item->second.type;
    if (type == FourCc("grid")) CheckGrid(item->second);
    if (type == FourCc("iovl")) CheckOverlay(item->second);
    if (type == FourCc("grid") || type == FourCc("iovl") || type == FourCc("iden")) {
      for (const auto& [from, tile] : meta_.tiles.From(id)) {
        // libheif 1.15 aborts on a tile that is no picture.
        if (!IsPicture(tile)) throw Unreadable{};
        Check(tile, depth + 1);
      }
    }
    for (const auto& [to, plane] : meta_.planes.From(id)) Check(plane, depth + 1);
    open_.erase(id);
    checked_.insert(id);
  }

 private:
  bool IsPicture(std::uint32_t id) const {
    const auto item = meta_.items.find(id);
    if (item == meta_.items.end()) return false;
    static constexpr std::uint32_t kPictureTypes[] = {FourCc("hvc1"), FourCc("av01"), FourCc("vvc1"),
                                                      FourCc("grid"), FourCc("iovl"), FourCc("iden")};
    return std::ranges::find(kPictureTypes, item->second.type) != std::end(kPictureTypes);
  }

  // The first bytes of an item's data, its extents laid end to end.
  std::vector<unsigned char> DataStart(const Item& item, std::size_t n) {
    std::vector<unsigned char> data;
    for (const Extent& extent : item.extents) {
      if (data.size() == n) break;
      if (extent.offset > std::numeric_limits<std::uint64_t>::max() - item.base) throw Unreadable{};
      std::uint64_t at = item.base + extent.offset;
      std::uint64_t length = extent.length;
      if (item.method == 1) {
        if (!meta_.idat || at > meta_.idat->size) throw Unreadable{};
        length = std::min(length, meta_.idat->size - at);
        at += meta_.idat->start;
      } else if (item.method != 0) {
        throw Unreadable{};
      }
      const std::uint64_t wanted = std::min<std::uint64_t>(length, n - data.size());
      const std::vector<unsigned char> part = BytesAt(bytes_, at, wanted);
      data.insert(data.end(), part.begin(), part.end());
      if (part.size() < wanted) break;
    }
    return data;
  }

  // Rows and columns of tiles, then the canvas in 16 or 32 bits.
  void CheckGrid(const Item& item) {
    Fields grid(DataStart(item, 12));
    const std::uint64_t flags = grid.Read(2) & 0xff;
    const std::uint64_t rows = grid.Read(1) + 1;
    const std::uint64_t tiles = rows * (grid.Read(1) + 1);
    const std::size_t size = flags & 1 ? 4 : 2;
    const auto width = static_cast<std::int64_t>(grid.Read(size));
    const auto height = static_cast<std::int64_t>(grid.Read(size));
    CheckPixelBudget(width, height);
    // Each tile shows at least one pixel of the canvas.
    if (tiles > static_cast<std::uint64_t>(width * height)) throw Unreadable{};
  }

  // A background colour, then the canvas in 16 or 32 bits.
  void CheckOverlay(const Item& item) {
    Fields overlay(DataStart(item, 18));
    const std::uint64_t flags = overlay.Read(2) & 0xff;
    overlay.Read(8);
    const std::size_t size = flags & 1 ? 4 : 2;
    const auto width = static_cast<std::int64_t>(overlay.Read(size));
    CheckPixelBudget(width, static_cast<std::int64_t>(overlay.Read(size)));
  }

  RandomAccess& bytes_;
  const Meta& meta_;
  std::set<std::uint32_t> checked_;
  std::set<std::uint32_t> open_;  // being checked: met again, a picture drawn from itself
};

}  // namespace

void CheckHeifCanvases(RandomAccess& bytes, const char* badFile) {
  const std::uint64_t position = bytes.Position();
  try {
    const Meta meta = ReadMeta(bytes);
    CanvasCheck(bytes, meta).Check(meta.primary, 0);
  } catch (const Unreadable&) {
    throw PictureError(badFile);
  }
  bytes.Seek(position);
}

}  // namespace kalivue
