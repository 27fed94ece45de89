// PzValueEx: a typed value formatted as display text, as tables show their
// cells. It holds one result-buffer item and an optional format text.
#pragma once

#include "pzdb/resbuf.h"

class PZDB_API PzValueEx {
public:
  /// Takes a copy of the first item of `value`; null holds no value.
  void setEx(const PzResBuf* value);
  /// The format: a whole number from 0 to 17 gives the decimals of a real;
  /// any other text leaves the default form. Texts, integers and points
  /// are not affected by it.
  void setFormat(const PzString& format);
  /// The value as text: texts as they are, flags and integers in decimal,
  /// reals in the shortest form that reads back the same (or with the
  /// format's decimals), points as "x,y,z"; ids and handles as their
  /// handles in hex; the empty text without a value. `database` is the
  /// drawing the text is for; the stand-in formats alike for every drawing.
  PzString formatEx(const PzDbDatabase* database) const;

private:
  PzSmartPtr<PzResBuf> m_value;
  int m_decimals = -1; // -1: the shortest form
};
