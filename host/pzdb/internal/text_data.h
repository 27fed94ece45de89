// The single-line text as filed, shared by the text and the attribute
// classes: the value their readers fill, check and commit, and the field
// list of its first "AcDbText" section. Internal to libpzdb.
#pragma once

#include "pzdb/internal/field_list.h"
#include "pzdb/text.h"

#include <array>

namespace pzdb_text {

inline bool isHorizontalMode(int mode) {
  return mode >= PzDb::kTextLeft && mode <= PzDb::kTextFit;
}
inline bool isVerticalMode(int mode) {
  return mode >= PzDb::kTextBase && mode <= PzDb::kTextTop;
}

/// A single-line text as filed.
struct TextData {
  PzGePoint3d position;
  PzGePoint3d alignmentPoint;
  double height = 0.0;
  double rotation = 0.0;
  PzString textString;
  PzGeVector3d normal = PzGeVector3d::kZAxis;
  int horizontalMode = PzDb::kTextLeft;
  int verticalMode = PzDb::kTextBase;

  static TextData of(const PzDbTextImpl& impl) {
    return {impl.position,   impl.alignmentPoint, impl.height,         impl.rotation,
            impl.textString, impl.normal,         impl.horizontalMode, impl.verticalMode};
  }
  bool isValid() const {
    return height >= 0.0 && !normal.isZeroLength() && isHorizontalMode(horizontalMode) &&
           isVerticalMode(verticalMode);
  }
  void copyInto(PzDbTextImpl* impl) const {
    impl->position = position;
    impl->alignmentPoint = alignmentPoint;
    impl->height = height;
    impl->rotation = rotation;
    impl->textString = textString;
    impl->normal = pzdb_entity::unitVector(normal);
    impl->horizontalMode = static_cast<PzDb::TextHorzMode>(horizontalMode);
    impl->verticalMode = static_cast<PzDb::TextVertMode>(verticalMode);
  }
};

/// The first "AcDbText" section of a value derived from TextData: 10
/// position, 11 alignment point, 40 height, 50 rotation, 1 text, 210
/// normal, 72 horizontal mode. The vertical mode follows in a section of
/// the class's own.
template <class Data> constexpr std::array<pzdb_fields::Field<Data>, 8> textSection() {
  using F = pzdb_fields::Fields<Data>;
  return {F::marker(L"AcDbText"),
          F::point(10, &Data::position),
          F::point(11, &Data::alignmentPoint),
          F::real(40, &Data::height),
          F::angle(50, &Data::rotation),
          F::text(1, &Data::textString),
          F::vector(210, &Data::normal),
          F::int16(72, &Data::horizontalMode)};
}

} // namespace pzdb_text
