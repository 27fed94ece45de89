// Value sets and tolerance comparisons. PzDbBlockParamValueSet holds the
// allowed-value rules of one parameter value (a distance, an angle, an X or
// Y offset): an optional minimum, maximum, increment and value list, each
// with its use flag. Parameters embed one by value per restricted value,
// file it inside their own data with group codes of their choosing, ask it
// whether a value is legal and snap dragged values to the closest legal
// value or angle. Beside it live the small predicates the module uses to
// compare doubles with a tolerance.
#pragma once

#include "framework/rx_members.h"
#include "pzbase/array.h"
#include "pzbase/rxobject.h"

#include <cstdint>
#include <memory>

class PzDbDwgFiler;
class PzDbDxfFiler;

class PZDYN_API PzDbBlockParamValueSet : public PzRxObject {
  PZDYN_DECLARE_MEMBERS(PzDbBlockParamValueSet)
public:
  /// Bits of the use flags.
  enum Flags : std::int32_t {
    kUseMinimum = 1,
    kUseMaximum = 2,
    kUseIncrement = 4,
    kUseValueList = 8,
  };

  PzDbBlockParamValueSet();
  PzDbBlockParamValueSet(const PzDbBlockParamValueSet& other);
  PzDbBlockParamValueSet& operator=(const PzDbBlockParamValueSet& other);
  ~PzDbBlockParamValueSet() override;

  /// Copies every rule and both angle flags of `other`.
  void assign(const PzDbBlockParamValueSet& other);

  /// The closest legal value to `value`: the increment grid laid from the
  /// snapped `base` and kept within the bounds, else the nearest listed
  /// value (or `base` when that is nearer, or the list is empty), else
  /// `value` clamped to the bounds.
  virtual double closestLegalValue(double value, double base) const;
  /// The closest legal angle (radians) to `angle`, angles compared by
  /// direction. A result taken from the bounds or the increment grid lies
  /// within the allowed range whenever a bound is in use (a range that no
  /// grid point reaches answers its nearer end); a value-list result is a
  /// listed value or `base`.
  virtual double closestLegalAngle(double angle, const double& base) const;
  /// DWG data: flags, minimum, maximum, increment, 16-bit count, values.
  /// Answers the filer's status; on a broken stream the set keeps its rules.
  virtual Pzen::ErrorStatus dwgInFieldsHelper(PzDbDwgFiler* filer);
  /// Writes at most 32767 listed values, the most a 16-bit count holds.
  virtual Pzen::ErrorStatus dwgOutFieldsHelper(PzDbDwgFiler* filer) const;
  /// DXF data with the owner's codes (f flags, v minimum, v+1 maximum, v+2
  /// increment, c count, v+3 each value, m a marker). Reads until the end of
  /// the subclass; the first code it does not know is pushed back. The
  /// values of a count run as readDxfRun reads them. On a bad value the set
  /// keeps its rules.
  virtual Pzen::ErrorStatus dxfInFieldsHelper(PzDbDxfFiler* filer, std::int16_t flagsCode,
                                              std::int16_t valueCode, std::int16_t countCode,
                                              std::int16_t markerCode);
  virtual Pzen::ErrorStatus dxfOutFieldsHelper(PzDbDxfFiler* filer, std::int16_t flagsCode,
                                               std::int16_t valueCode, std::int16_t countCode,
                                               std::int16_t markerCode) const;
  /// With the value list in use: some item lies within `tolerance` of the
  /// value. Otherwise the value must lie within the bounds in use and, with
  /// an increment in use (|increment| > 1e-10), within `tolerance` of the
  /// grid laid from the minimum (in use or not).
  virtual bool valueIsLegal(double value, double tolerance) const;

  double minimum() const;
  double maximum() const;
  double increment() const;
  PzArray<double> valueList() const;
  bool angular() const;
  bool angDir() const;
  std::int32_t flags() const;
  bool useMinimum() const;
  bool useMaximum() const;
  bool useIncrement() const;
  bool useValueList() const;

  void setMinimum(double value);
  void setMaximum(double value);
  void setIncrement(double value);
  void setMinimum(double value, bool use);
  void setMaximum(double value, bool use);
  void setIncrement(double value, bool use);
  void setUseMinimum(bool use);
  void setUseMaximum(bool use);
  void setUseIncrement(bool use);
  void setUseValueList(bool use);
  void setAngular(bool angular);
  void setAngDir(bool angDir);
  void setValueList(const PzArray<double>& values);
  /// Copies the list, then sets the flag; a host error while copying ends
  /// the call and leaves the flag as it was.
  void setValueList(const PzArray<double>& values, bool use);
  /// Does nothing.
  void updateValue(double value);

  /// A sorted copy of the value list that holds `value` (appended when no
  /// item equals it exactly).
  PzArray<double> sortedValueListIncluding(double value) const;

  /// The heap form's factory (counted, count 1 owned by the caller).
  static PzRxObject* pseudoConstructor();

protected:
  struct Data {
    std::int32_t flags = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double increment = 0.0;
    PzArray<double> valueList;
    bool angular = false;
    bool angDir = true;
  };
  /// A set holding a copy of `data`.
  explicit PzDbBlockParamValueSet(const Data& data);

private:
  void setFlag(std::int32_t bit, bool on);
  /// `result` when it lies in the range of the bounds in use, else the end
  /// of the range nearer to `angle`.
  double clampAngleToRange(double result, double angle) const;

  std::unique_ptr<Data> m_data;
};

namespace pzdyn {

// Tolerance predicates on doubles; every tolerance is the caller's.
PZDYN_API bool exceedsTolerance(double x, double tol);
PZDYN_API bool belowNegativeTolerance(double x, double tol);
PZDYN_API bool isZeroWithTolerance(double x, double tol);
PZDYN_API bool isNonZeroWithTolerance(double x, double tol);
PZDYN_API bool greaterOrEqualWithTolerance(double a, double b, double tol);
PZDYN_API bool greaterWithTolerance(double a, double b, double tol);
PZDYN_API bool lessWithTolerance(double a, double b, double tol);
/// |a - b| <= tol; below a tolerance of 1e-7 also the relative test
/// |a - b| / max(|a|, |b|) <= tol.
PZDYN_API bool equalWithTolerance(double a, double b, double tol);
/// 0 when equal by equalWithTolerance, else 1 when a - b > tol, else -1.
PZDYN_API int compareWithTolerance(double a, double b, double tol);
/// 1.7976931348623157e308.
PZDYN_API double largestDouble();

} // namespace pzdyn
