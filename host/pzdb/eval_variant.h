// PzDbEvalVariant, the evaluation framework's typed value: one plain result
// buffer (type code and value) that owns its text. It is made from and
// turned into counted result buffers. Reading it as a double succeeds only
// for the real kinds (group codes of kind double or angle). A variant may
// carry further items after its value (a grip drag's grip index,
// displacement and name): they hang on rbnext as a plain chain the variant
// owns, copies copy and equality compares. Only the chain operations make
// such a tail; every other setter makes a one-item variant.
#pragma once

#include "pzdb/resbuf.h"

class PZDB_API PzDbEvalVariant : public PzRxObject, public resbuf {
public:
  PZRX_DECLARE_MEMBERS(PzDbEvalVariant)

  PzDbEvalVariant();
  PzDbEvalVariant(const PzDbEvalVariant& other);
  PzDbEvalVariant(PzDbEvalVariant&& other) noexcept;
  /// A real (40).
  explicit PzDbEvalVariant(double value);
  /// A 16-bit integer (70).
  explicit PzDbEvalVariant(short value);
  /// A 32-bit integer (90).
  explicit PzDbEvalVariant(std::int32_t value);
  /// A text (1).
  explicit PzDbEvalVariant(const PzString& value);
  explicit PzDbEvalVariant(const wchar_t* value);
  /// A 3D point (11).
  explicit PzDbEvalVariant(const PzGePoint3d& value);
  /// The first item of a result buffer (an empty variant for null).
  explicit PzDbEvalVariant(const PzResBuf* value);
  explicit PzDbEvalVariant(const resbuf* value);
  ~PzDbEvalVariant() override;

  PzDbEvalVariant& operator=(const PzDbEvalVariant& other);
  PzDbEvalVariant& operator=(PzDbEvalVariant&& other) noexcept;
  PzDbEvalVariant& operator=(double value);
  PzDbEvalVariant& operator=(short value);
  PzDbEvalVariant& operator=(std::int32_t value);
  PzDbEvalVariant& operator=(const PzString& value);
  PzDbEvalVariant& operator=(const PzGePoint3d& value);

  /// Equal type codes and values (texts exactly, numbers exactly), item by
  /// item along the whole chain.
  bool operator==(const PzDbEvalVariant& other) const;
  bool operator!=(const PzDbEvalVariant& other) const { return !(*this == other); }

  /// Drops the value and every further item: type -9999.
  void clear();
  bool isEmpty() const { return restype == kRbNone; }
  int getType() const { return restype; }
  PzDxfCode::Type getKind() const { return PzDxfCode::_getType(restype); }

  /// eOk and the value for the real kinds; eInvalidInput otherwise.
  Pzen::ErrorStatus getValue(double& value) const;
  /// eOk for 8-, 16- and 32-bit integer kinds and bools; eInvalidInput otherwise.
  Pzen::ErrorStatus getValue(short& value) const;
  Pzen::ErrorStatus getValue(std::int32_t& value) const;
  /// eOk for text kinds.
  Pzen::ErrorStatus getValue(PzString& value) const;
  /// eOk for point kinds.
  Pzen::ErrorStatus getValue(PzGePoint3d& value) const;

  /// The value as a one-item counted result buffer; null when empty.
  PzSmartPtr<PzResBuf> toResBuf() const;
  /// Takes type and value of the first item of `value`; an empty variant
  /// for null.
  void setFromResBuf(const PzResBuf* value);

  /// The whole chain: the value then every further item; null when empty.
  PzSmartPtr<PzResBuf> toResBufChain() const;
  /// Takes every item of `chain` (an empty variant for null); an item
  /// whose type does not fit a plain buffer becomes an empty item.
  void setFromResBufChain(const PzResBuf* chain);
  /// The number of items: 0 when empty, else 1 and the further items.
  int itemCount() const;

  void copyFrom(const PzRxObject* other) override;
  bool isEqualTo(const PzRxObject* other) const override;

private:
  void assign(const resbuf& other, bool withChain);
};
