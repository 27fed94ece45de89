// DXF filers. PzDbDxfFiler is the interface of the host's DXF filers: items
// are group codes with values, read one by one and written in order.
// PzDbDxfFilerWrap is the small handle persistent classes use on a filer.
// PzDbAsciiDxfFiler reads and writes standard text DXF (a group-code line,
// then a value line). Malformed text sets the filer's error status and ends
// the item stream; it never reads out of range.
#pragma once

#include "pzdb/resbuf.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PZDB_API PzDbDxfFiler {
public:
  virtual ~PzDbDxfFiler();

  virtual PzDbDatabase* database() const = 0;
  /// eOk, or the error that ended reading (eBadDxfData, eFilerError).
  virtual Pzen::ErrorStatus filerStatus() const = 0;
  virtual void setFilerStatus(Pzen::ErrorStatus status) = 0;

  // Reading. nextItem advances and answers the item's group code (-1 at the
  // end or after an error); the typed reads answer the current item's value.
  // A value that does not parse whole for the read sets eBadDxfData, a read
  // without a current item eFilerError; either answers the default (0, "",
  // the origin, null) and so does every read after an error.
  virtual int nextItem() = 0;
  /// Makes the next nextItem answer the item just read again; the item
  /// before it becomes the current one. Each further call steps one more
  /// item back; at the start, or after nextItem answered -1, it does nothing.
  virtual void pushBackItem() = 0;
  /// True at the end of the items, or after an error.
  virtual bool atEOF() = 0;
  /// True when the next item begins another subclass (100), another object
  /// (0), the extended data (1001) or the items end.
  virtual bool atEndOfObject() = 0;
  virtual bool atSubclassEnd() = 0;
  /// Reads the next item; true when it is the subclass marker (100 name).
  /// Otherwise the item is pushed back and the answer is false.
  virtual bool atSubclassData(const wchar_t* name) = 0;
  /// The code of the current item.
  virtual int currentCode() const = 0;
  virtual bool rdBool() = 0;
  virtual std::int8_t rdInt8() = 0;
  virtual std::int16_t rdInt16() = 0;
  virtual std::int32_t rdInt32() = 0;
  virtual std::uint32_t rdUInt32() = 0;
  virtual std::int64_t rdInt64() = 0;
  virtual double rdDouble() = 0;
  /// An angle in radians; the text filer files angles in degrees.
  virtual double rdAngle() = 0;
  virtual PzGePoint2d rdPoint2d() = 0;
  virtual PzGePoint3d rdPoint3d() = 0;
  virtual PzGeVector3d rdVector3d() = 0;
  virtual PzString rdString() = 0;
  virtual PzDbHandle rdHandle() = 0;
  /// The current item's handle resolved in the filer's drawing; null (not
  /// an error) without a drawing or when the drawing has no such handle.
  virtual PzDbObjectId rdObjectId() = 0;
  /// Reads the NEXT item whole as a result buffer (type = group code), its
  /// value parsed per the code's kind; ids become object ids when the filer
  /// has a drawing and stay handles otherwise, codes of no kind give text.
  /// Null at the end, and on a bad value (eBadDxfData).
  virtual PzSmartPtr<PzResBuf> rdResBuf() = 0;

  // Writing.
  virtual void wrSubclassMarker(const wchar_t* name) = 0;
  virtual void wrName(int code, const wchar_t* value) = 0;
  virtual void wrString(int code, const PzString& value) = 0;
  virtual void wrBool(int code, bool value) = 0;
  virtual void wrInt8(int code, std::int8_t value) = 0;
  virtual void wrInt16(int code, std::int16_t value) = 0;
  virtual void wrInt32(int code, std::int32_t value) = 0;
  virtual void wrUInt32(int code, std::uint32_t value) = 0;
  virtual void wrInt64(int code, std::int64_t value) = 0;
  virtual void wrDouble(int code, double value) = 0;
  /// An angle given in radians (written in degrees by the text filer).
  virtual void wrAngle(int code, double value) = 0;
  virtual void wrPoint2d(int code, const PzGePoint2d& value) = 0;
  virtual void wrPoint3d(int code, const PzGePoint3d& value) = 0;
  virtual void wrVector3d(int code, const PzGeVector3d& value) = 0;
  virtual void wrHandle(int code, PzDbHandle value) = 0;
  /// An id as its handle under any id group code (330 soft pointer, 340 hard
  /// pointer, 350 soft owner, 360 hard owner, 331-333 and others).
  virtual void wrObjectId(int code, const PzDbObjectId& id) = 0;
  virtual void wrBinaryChunk(int code, const std::vector<std::uint8_t>& value) = 0;
  /// One item from the first buffer of `value` (its type as group code);
  /// a buffer without a value gives the default of its code's kind.
  virtual void wrResBuf(const PzResBuf* value) = 0;
};

/// The handle persistent classes use on a DXF filer (no ownership).
class PZDB_API PzDbDxfFilerWrap {
public:
  explicit PzDbDxfFilerWrap(PzDbDxfFiler* filer) : m_filer(filer) {}
  PzDbDxfFiler* filer() const { return m_filer; }
  PzDbDatabase* database() const { return m_filer->database(); }

  int nextItem() { return m_filer->nextItem(); }
  void pushBackItem() { m_filer->pushBackItem(); }
  bool atEOF() { return m_filer->atEOF(); }
  bool atEndOfObject() { return m_filer->atEndOfObject(); }
  bool atSubclassEnd() { return m_filer->atSubclassEnd(); }
  bool atSubclassData(const wchar_t* name) { return m_filer->atSubclassData(name); }
  bool rdBool() { return m_filer->rdBool(); }
  std::int8_t rdInt8() { return m_filer->rdInt8(); }
  std::int16_t rdInt16() { return m_filer->rdInt16(); }
  std::int32_t rdInt32() { return m_filer->rdInt32(); }
  std::uint32_t rdUInt32() { return m_filer->rdUInt32(); }
  double rdDouble() { return m_filer->rdDouble(); }
  double rdAngle() { return m_filer->rdAngle(); }
  PzGePoint3d rdPoint3d() { return m_filer->rdPoint3d(); }
  PzDbObjectId rdObjectId() { return m_filer->rdObjectId(); }
  PzString rdString() { return m_filer->rdString(); }
  PzSmartPtr<PzResBuf> rdResBuf() { return m_filer->rdResBuf(); }

  void wrSubclassMarker(const wchar_t* name) { m_filer->wrSubclassMarker(name); }
  void wrObjectId(int code, const PzDbObjectId& id) { m_filer->wrObjectId(code, id); }
  void wrString(int code, const PzString& value) { m_filer->wrString(code, value); }
  void wrBool(int code, bool value) { m_filer->wrBool(code, value); }
  void wrInt8(int code, std::int8_t value) { m_filer->wrInt8(code, value); }
  void wrInt16(int code, std::int16_t value) { m_filer->wrInt16(code, value); }
  void wrInt32(int code, std::int32_t value) { m_filer->wrInt32(code, value); }
  void wrUInt32(int code, std::uint32_t value) { m_filer->wrUInt32(code, value); }
  void wrInt64(int code, std::int64_t value) { m_filer->wrInt64(code, value); }
  void wrDouble(int code, double value) { m_filer->wrDouble(code, value); }
  void wrPoint2d(int code, const PzGePoint2d& value) { m_filer->wrPoint2d(code, value); }
  void wrPoint3d(int code, const PzGePoint3d& value) { m_filer->wrPoint3d(code, value); }
  void wrResBuf(const PzResBuf* value) { m_filer->wrResBuf(value); }

private:
  PzDbDxfFiler* m_filer;
};

/// Text DXF: each item is a group-code line and a value line. Numbers are
/// written in full precision ("%.17g" for doubles); points take three items
/// (x under the code, y under code+10, z under code+20); handles are hex.
/// Angles are filed in degrees and read back to radians that are written
/// as the same degrees, so that a text read and written again is the same.
/// Control characters and carets of texts are written as caret escapes
/// ("^J" for a line feed, "^M" for a carriage return, "^ " for a caret), so
/// a text never breaks its line; reading turns them back.
class PZDB_API PzDbAsciiDxfFiler : public PzDbDxfFiler {
public:
  /// A writing filer.
  explicit PzDbAsciiDxfFiler(PzDbDatabase* database = nullptr);
  /// A reading filer over `text` (UTF-8).
  PzDbAsciiDxfFiler(const std::string& text, PzDbDatabase* database);
  ~PzDbAsciiDxfFiler() override;

  /// What was written, as UTF-8 text.
  const std::string& text() const { return m_out; }
  /// The text a value line stands for (caret escapes undone), as rdString
  /// reads it.
  static PzString textOfValue(std::string_view line);
  /// The line of the text (from 1) where the current item's group code
  /// stands, or where reading stopped on malformed text; 0 before any item.
  int currentLine() const;

  PzDbDatabase* database() const override { return m_database; }
  Pzen::ErrorStatus filerStatus() const override { return m_status; }
  void setFilerStatus(Pzen::ErrorStatus status) override { m_status = status; }

  int nextItem() override;
  void pushBackItem() override;
  bool atEOF() override;
  bool atEndOfObject() override;
  bool atSubclassEnd() override;
  bool atSubclassData(const wchar_t* name) override;
  int currentCode() const override;
  bool rdBool() override;
  std::int8_t rdInt8() override;
  std::int16_t rdInt16() override;
  std::int32_t rdInt32() override;
  std::uint32_t rdUInt32() override;
  std::int64_t rdInt64() override;
  double rdDouble() override;
  double rdAngle() override;
  PzGePoint2d rdPoint2d() override;
  PzGePoint3d rdPoint3d() override;
  PzGeVector3d rdVector3d() override;
  PzString rdString() override;
  PzDbHandle rdHandle() override;
  PzDbObjectId rdObjectId() override;
  PzSmartPtr<PzResBuf> rdResBuf() override;

  void wrSubclassMarker(const wchar_t* name) override;
  void wrName(int code, const wchar_t* value) override;
  void wrString(int code, const PzString& value) override;
  void wrBool(int code, bool value) override;
  void wrInt8(int code, std::int8_t value) override;
  void wrInt16(int code, std::int16_t value) override;
  void wrInt32(int code, std::int32_t value) override;
  void wrUInt32(int code, std::uint32_t value) override;
  void wrInt64(int code, std::int64_t value) override;
  void wrDouble(int code, double value) override;
  void wrAngle(int code, double value) override;
  void wrPoint2d(int code, const PzGePoint2d& value) override;
  void wrPoint3d(int code, const PzGePoint3d& value) override;
  void wrVector3d(int code, const PzGeVector3d& value) override;
  void wrHandle(int code, PzDbHandle value) override;
  void wrObjectId(int code, const PzDbObjectId& id) override;
  void wrBinaryChunk(int code, const std::vector<std::uint8_t>& value) override;
  void wrResBuf(const PzResBuf* value) override;

private:
  /// One item: a group code and its value line; a point item also holds
  /// the value lines of its folded y (code+10) and z (code+20) items.
  struct Item {
    int code = -1;
    int line = 0; // of the group code
    std::string value;
    std::string y, z;
    bool hasY = false, hasZ = false;
  };
  /// A group-code line and its value line, as the text holds them.
  struct Pair {
    int code = -1;
    int line = 0;
    std::string value;
  };
  enum class Scan { kPair, kEnd, kSyntaxError };
  /// What was scanned ahead of an item while looking for its folded y and z.
  struct Scanned {
    Scan scan = Scan::kEnd;
    Pair pair;
  };

  // Tokenising.
  bool readLine(std::string_view& line);
  Scan scanPair(Pair& pair);
  Scan nextPair(Pair& pair);
  Scan parseItem(Item& item);
  /// True when the item at `index` is read; false at the end of the text,
  /// after an error, or on a syntax error (which sets eBadDxfData).
  bool ensureItem(std::size_t index);

  // Reading values.
  /// The current item when reads may look at it; null after an error, or
  /// with eFilerError when there is no current item.
  const Item* readableItem();
  std::int64_t readInteger(std::int64_t least, std::int64_t most);
  bool readDouble(const std::string& text, double& value);
  PzGePoint3d readPoint();
  PzDbObjectId resolve(PzDbHandle handle) const;
  void fail(Pzen::ErrorStatus status);

  // Writing.
  void writeItem(std::int64_t code, std::string_view value);
  void writeDouble(std::int64_t code, double value);
  void writeDefault(int code);

  PzDbDatabase* m_database;
  Pzen::ErrorStatus m_status = Pzen::eOk;
  std::string m_out;
  std::string m_in;
  std::size_t m_position = 0;         // the next line of m_in
  int m_lineNumber = 0;               // of the line read last
  int m_errorLine = 0;                // where malformed text stopped reading
  std::optional<Scanned> m_lookahead; // scanned ahead of the last point item
  std::vector<Item> m_items;          // the items read so far
  std::size_t m_cursor = 0;           // the index of the item nextItem answers next
  bool m_hasCurrent = false;          // m_items[m_cursor - 1] is the current item
};
