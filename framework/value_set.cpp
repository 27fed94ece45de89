// Value sets: the rules, the legality test, snapping of values and angles,
// the sorted list offered to property descriptors and the DWG and DXF data;
// then the tolerance predicates.
#include "framework/value_set.h"

#include "framework/section_reader.h"
#include "pzbase/geometry.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

// Tests numbers against a parameter's value rules, snaps numbers and angles by them, and files the
// rules. The rules sit in one Data block per object, where flag bits choose which stored numbers
// count; clearing a bit leaves its number in place. closestLegalValue works on plain numbers,
// while closestLegalAngle leans on the direction helpers at the top, because angles a whole turn
// apart mean the same. Both readers fill a local Data and move it into the object once the filer
// reports eOk. DWG data carries no codes, so its reader must take the fields in the writer's
// order.
PZDYN_DEFINE_MEMBERS(PzDbBlockParamValueSet, L"PzDbBlockParamValueSet", &PzRxObject::desc, nullptr,
                     0, 0, pzdyn::ClassKind::kShort, nullptr,
                     &PzDbBlockParamValueSet::pseudoConstructor)

namespace {

// Slack for lengths and radians alike, and also the size at or below which an increment counts as
// absent, which keeps the grid divisions away from zero.
constexpr double kTol = 1e-10;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// π + 1e-10, the limit above which a turn counts the other way round.
constexpr double kHalfTurnLimit = 3.141592653689793;
// The writers cut the list to this length before casting to 16 bits; a count of 40000 would wrap
// to -25536, and the DWG reader's loop would then take no values.
constexpr int kMaxFiledValues = std::numeric_limits<std::int16_t>::max();

// As a unit vector an angle loses its whole turns, so 30° and 390° compare as the same direction.
PzGeVector3d directionOf(double angle) {
  return PzGeVector3d(std::cos(angle), std::sin(angle), 0.0);
}

/// Counterclockwise about +Z from the direction of `from` to that of `to`, in [0, 2π).
double turn(double from, double to) {
  // The reference axis is what makes the result run over the full turn; without it, as in
  // angleBetween, the answer stops at π and loses the sense of rotation.
  return directionOf(from).angleTo(directionOf(to), PzGeVector3d::kZAxis);
}

/// The unsigned angle between the two directions, in [0, π].
double angleBetween(double a, double b) {
  return directionOf(a).angleTo(directionOf(b));
}

/// x lies below y by more than the tolerance, absolutely and relatively.
bool definitelyBelow(double x, double y) {
  double diff = x - y;
  // The absolute test comes first, so x and y differ and the divisor cannot be zero. The relative
  // test forgives rounding in large numbers: 1000000 against 1000000.00001 differs by 1e-5, but
  // the ratio 1e-11 is within the tolerance.
  return diff < -kTol && std::fabs(diff) / std::max(std::fabs(x), std::fabs(y)) > kTol;
}

// floor, unlike trunc, lifts negative angles: -90° gives floor(-0.25) = -1 and becomes 270°. A
// full turn becomes 0.
double normalizedAngle(double x) {
  return x - std::floor(x / kTwoPi) * kTwoPi;
}

using Candidates = std::array<double, 3>;

// trunc rounds toward the origin, so the neighbours on both sides are needed: with origin 0 and
// increment 5, the value 7 gives 5, 10, 0 and the value -7 gives -5, 0, -10. The increment must
// not be zero; closestLegalAngle tests that before it gets here.
Candidates plainGrid(double value, double origin, double increment) {
  double k = std::trunc((value - origin) / increment);
  return {origin + k * increment, origin + (k + 1.0) * increment, origin + (k - 1.0) * increment};
}

// For an origin shifted by a turn, whose grid points can fall outside [0, 2π); they are brought
// back so that they compare with the bounds.
Candidates normalizedGrid(double value, double origin, double increment) {
  Candidates grid = plainGrid(value, origin, increment);
  for (double& c : grid)
    c = normalizedAngle(c);
  return grid;
}

/// Three grid points around `value` for the angle range [lo, hi], which
/// wraps through 0 when lo is not below hi.
Candidates gridCandidates(double value, double base, double increment, double lo, double hi) {
  if (lo < hi)
    return plainGrid(value, base, increment);
  // The range wraps, base lies after 0 and value before it. Moving base up a turn lays the grid
  // backwards through 0, which matters when the increment does not divide a turn. With a range of
  // 300° to 60°, base 30°, increment 50° and value 310°, the origin 390° gives 340°, 30° and 290°;
  // unshifted, the grid would hold 330° instead of 340°.
  if (!definitelyBelow(base, 0.0) && !definitelyBelow(hi, base) && !definitelyBelow(value, lo) &&
      !definitelyBelow(kTwoPi, value))
    return normalizedGrid(value, base + kTwoPi, increment);
  // The mirrored case, base before 0 and value after it: base 350° becomes -10°, so an increment
  // of 20° puts 30°, 50° and 10° around the value 40°.
  if (!definitelyBelow(base, lo) && !definitelyBelow(kTwoPi, base) &&
      !definitelyBelow(value, 0.0) && !definitelyBelow(hi, value))
    return normalizedGrid(value, base - kTwoPi, increment);
  return plainGrid(value, base, increment);
}

/// Whether `c` lies in the angle range [lo, hi]; a range whose lo lies
/// above hi wraps through 0.
bool inAngleRange(double c, double lo, double hi) {
  // The tolerance makes bounds that are equal, or reversed by mere rounding, a single angle
  // instead of a range around the whole circle. The comparison is numeric, so c must be given in
  // the same turn as the bounds.
  if (lo - kTol <= hi)
    return lo - kTol <= c && c <= hi + kTol;
  return c <= hi + kTol || c >= lo - kTol;
}

/// The distance between two angles, the shorter way round.
double angleDistance(double c, double angle) {
  // For 350° and 10° the plain difference is 340° and the other way round 20°, so 20° is the
  // answer.
  double d = std::fabs(c - angle);
  double other = std::fabs(kTwoPi - d);
  return other <= d ? other : d;
}

/// Orders doubles ascending with NaNs last, a strict weak order for sorting.
bool lessNanLast(double a, double b) {
  // With a bare <, a NaN would be equivalent to every number, which breaks the ordering std::sort
  // relies on. Two NaNs answer false both ways and so count as equivalent.
  if (std::isnan(a))
    return false;
  if (std::isnan(b))
    return true;
  return a < b;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and rules

PzDbBlockParamValueSet::PzDbBlockParamValueSet() : m_data(std::make_unique<Data>()) {}

PzDbBlockParamValueSet::PzDbBlockParamValueSet(const Data& data)
    : m_data(std::make_unique<Data>(data)) {}

// Declaring the copy operations suppresses the implicit moves, so std::move on a set copies too.
// That keeps m_data non-null for the life of the object, and the methods dereference it without a
// test.
PzDbBlockParamValueSet::PzDbBlockParamValueSet(const PzDbBlockParamValueSet& other)
    : PzRxObject(other), m_data(std::make_unique<Data>(*other.m_data)) {}

PzDbBlockParamValueSet& PzDbBlockParamValueSet::operator=(const PzDbBlockParamValueSet& other) {
  assign(other);
  return *this;
}

PzDbBlockParamValueSet::~PzDbBlockParamValueSet() = default;

void PzDbBlockParamValueSet::assign(const PzDbBlockParamValueSet& other) {
  if (this != &other)
    *m_data = *other.m_data;
}

PzRxObject* PzDbBlockParamValueSet::pseudoConstructor() {
  return new PzRxObjectImpl<PzDbBlockParamValueSet>();
}

// Answers the stored number even when its flag is off; ask useMinimum whether it counts. The same
// holds for the maximum, the increment and the list.
double PzDbBlockParamValueSet::minimum() const {
  return m_data->minimum;
}
double PzDbBlockParamValueSet::maximum() const {
  return m_data->maximum;
}
double PzDbBlockParamValueSet::increment() const {
  return m_data->increment;
}
PzArray<double> PzDbBlockParamValueSet::valueList() const {
  return m_data->valueList;
}
bool PzDbBlockParamValueSet::angular() const {
  return m_data->angular;
}
bool PzDbBlockParamValueSet::angDir() const {
  return m_data->angDir;
}
std::int32_t PzDbBlockParamValueSet::flags() const {
  return m_data->flags;
}
bool PzDbBlockParamValueSet::useMinimum() const {
  return (m_data->flags & kUseMinimum) != 0;
}
bool PzDbBlockParamValueSet::useMaximum() const {
  return (m_data->flags & kUseMaximum) != 0;
}
bool PzDbBlockParamValueSet::useIncrement() const {
  return (m_data->flags & kUseIncrement) != 0;
}
bool PzDbBlockParamValueSet::useValueList() const {
  return (m_data->flags & kUseValueList) != 0;
}

// Touches the given bit alone, so the other rules, and unknown bits read from a file, survive:
// clearing 2 in flags 3 leaves 1.
void PzDbBlockParamValueSet::setFlag(std::int32_t bit, bool on) {
  if (on)
    m_data->flags |= bit;
  else
    m_data->flags &= ~bit;
}

void PzDbBlockParamValueSet::setMinimum(double value) {
  m_data->minimum = value;
}
void PzDbBlockParamValueSet::setMaximum(double value) {
  m_data->maximum = value;
}
void PzDbBlockParamValueSet::setIncrement(double value) {
  m_data->increment = value;
}
// The number is stored even when use is false, ready for a later setUseMinimum(true). It is not
// compared with the maximum, so the two can be reversed, which for angles means a range through 0.
void PzDbBlockParamValueSet::setMinimum(double value, bool use) {
  setMinimum(value);
  setUseMinimum(use);
}
void PzDbBlockParamValueSet::setMaximum(double value, bool use) {
  setMaximum(value);
  setUseMaximum(use);
}
void PzDbBlockParamValueSet::setIncrement(double value, bool use) {
  setIncrement(value);
  setUseIncrement(use);
}
void PzDbBlockParamValueSet::setUseMinimum(bool use) {
  setFlag(kUseMinimum, use);
}
void PzDbBlockParamValueSet::setUseMaximum(bool use) {
  setFlag(kUseMaximum, use);
}
void PzDbBlockParamValueSet::setUseIncrement(bool use) {
  setFlag(kUseIncrement, use);
}
void PzDbBlockParamValueSet::setUseValueList(bool use) {
  setFlag(kUseValueList, use);
}
void PzDbBlockParamValueSet::setAngular(bool angular) {
  m_data->angular = angular;
}
void PzDbBlockParamValueSet::setAngDir(bool angDir) {
  m_data->angDir = angDir;
}

void PzDbBlockParamValueSet::setValueList(const PzArray<double>& values) {
  if (&values != &m_data->valueList)
    m_data->valueList = values;
}

void PzDbBlockParamValueSet::setValueList(const PzArray<double>& values, bool use) {
  try {
    setValueList(values);
  } catch (const PzError&) {
    // Without this return the flag could switch on a list that was never taken over. Exceptions of
    // other types pass through to the caller.
    return;
  }
  setUseValueList(use);
}

void PzDbBlockParamValueSet::updateValue(double) {}

// ---------------------------------------------------------------------------
// Legality and snapping

bool PzDbBlockParamValueSet::valueIsLegal(double value, double tolerance) const {
  const Data& d = *m_data;
  // A list in use decides alone: bounds and increment are not looked at, and an empty list makes
  // every value illegal.
  if (useValueList()) {
    for (double item : d.valueList)
      if (std::fabs(item - value) <= tolerance)
        return true;
    return false;
  }
  // The bounds are compared exactly; the tolerance applies to list items and grid points, not to
  // the ends of the range.
  if ((useMaximum() && value > d.maximum) || (useMinimum() && value < d.minimum))
    return false;
  // A zero (or vanishing) increment lays no grid.
  if (!useIncrement() || std::fabs(d.increment) <= kTol)
    return true;
  // The grid point below the value and the one above it; for a value below
  // the grid's origin the truncation lands above it, so the lower neighbour
  // is tried as well.
  double k = std::trunc((value - d.minimum) / d.increment);
  // With minimum 10, increment 5, value 24.999 and tolerance 0.01, k is 2 and the points tried are
  // 15, 20 and 25; the last one matches.
  for (double j : {k - 1.0, k, k + 1.0})
    if (std::fabs(d.minimum + j * d.increment - value) <= tolerance)
      return true;
  return false;
}

// The first rule that applies decides: increment, then list, then bounds. The grid starts at base
// here, whereas valueIsLegal lays it from the minimum.
double PzDbBlockParamValueSet::closestLegalValue(double value, double base) const {
  const Data& d = *m_data;
  if (useIncrement() && std::fabs(d.increment) > kTol) {
    // The target is pulled to the bound first, so that the grid points compared below are those
    // next to the allowed range and not those next to a far-off value.
    double g = value;
    if (useMaximum() && value > d.maximum + kTol)
      g = d.maximum;
    if (useMinimum() && value < d.minimum - kTol)
      g = d.minimum;
    double whole = std::trunc(base);
    if (base - whole <= kTol)
      base = whole;
    // l counts steps from base, so its sign gives the direction in steps, whatever the sign of the
    // increment. inner is the grid point on base's side of the target and outer the next one away
    // from base.
    double l = (g - base) / d.increment;
    double k = std::trunc(l);
    double inner = base + k * d.increment;
    double outer = l >= -kTol ? base + (k + 1.0) * d.increment : base + (k - 1.0) * d.increment;
    // A tie goes to the outer point. With base 0 and increment 5, the value 12 gives 10 (distance
    // 2 against 3), while 12.5 gives 15.
    double result = std::fabs(outer - g) - kTol <= std::fabs(inner - g) ? outer : inner;
    // Rounding to the nearest point can step over the bound. With base 0, increment 5, maximum 13
    // and value 14, the target is 13 and the nearest point 15, so one step back gives 10.
    if (useMaximum() && result > d.maximum + kTol)
      result -= d.increment;
    if (useMinimum() && result < d.minimum - kTol)
      result += d.increment;
    return result;
  }
  if (useValueList()) {
    if (d.valueList.isEmpty())
      return base;
    double nearest = d.valueList.first();
    double nearestDistance = std::fabs(nearest - value);
    for (double item : d.valueList) {
      double distance = std::fabs(item - value);
      // The strict comparison keeps the earlier of two equally near items; in the last line below,
      // a listed value likewise wins a tie with base.
      if (distance < nearestDistance) {
        nearest = item;
        nearestDistance = distance;
      }
    }
    return std::fabs(base - value) < nearestDistance ? base : nearest;
  }
  if (useMaximum() && value > d.maximum)
    return d.maximum;
  if (useMinimum() && value < d.minimum)
    return d.minimum;
  return value;
}

// result is what gets tested, but angle, the one asked for, chooses the end. The ends are compared
// by direction: for a range of 30° to 90° and an angle of 350° they are 40° and 100° away, so 30°
// is the answer. A tie goes to lo.
double PzDbBlockParamValueSet::clampAngleToRange(double result, double angle) const {
  if (!useMinimum() && !useMaximum())
    return result;
  double lo = useMinimum() ? m_data->minimum : 0.0;
  double hi = useMaximum() ? m_data->maximum : kTwoPi;
  if (inAngleRange(result, lo, hi))
    return result;
  return angleBetween(hi, angle) < angleBetween(lo, angle) ? hi : lo;
}

// Step 1 may rewrite the angle; after it the list, the grid or the bounds settle the answer, in
// that order. A list therefore outranks an increment here, the reverse of closestLegalValue.
double PzDbBlockParamValueSet::closestLegalAngle(double angle, const double& base) const {
  const Data& d = *m_data;
  // 1. Bring an angle whose direction lies on the arc onto it.
  if (!valueIsLegal(angle, 0.0) && useMinimum() && useMaximum()) {
    double lo = d.minimum;
    double hi = d.maximum;
    // Swaps the local copies alone; the later steps read the stored bounds again and still see a
    // range that wraps.
    if (hi < lo - kTol)
      std::swap(lo, hi);
    double t1 = turn(lo, angle);
    double t2 = turn(angle, hi);
    // The two turns add up to the span just when the direction lies on the arc. For 30° to 90° and
    // an angle of 420°, both turns are 30° and the sum 60° fits, so the angle becomes 60°. For
    // 100° they are 70° and 350°, which does not fit.
    double s = t1 + t2;
    double diff = (hi - lo) - s;
    if (std::fabs(diff) <= kTol ||
        std::fabs(diff) / std::max(std::fabs(hi - lo), std::fabs(s)) <= kTol)
      angle = lo + t1;
    else if (angle - kTol > (hi - lo) / 2.0 + std::numbers::pi && angle - kTol > kTwoPi)
      angle = angle - std::ceil(angle / kTwoPi) * kTwoPi;
  }
  // 2. The nearest listed angle, or the base when that is nearer.
  if (useValueList()) {
    // Starting from base answers an empty list with base, and a listed angle has to be strictly
    // nearer to replace it.
    double best = std::fabs(base - angle);
    double result = base;
    for (double item : d.valueList) {
      // turn runs one way round, so the item 10° and the angle 350° give 340°, which the fold
      // below turns into 20°.
      double distance = turn(item, angle);
      if (distance > kHalfTurnLimit)
        distance = kTwoPi - distance;
      if (distance < best) {
        result = item;
        best = distance;
      }
    }
    return result;
  }
  // 3. The nearest grid point within the range.
  if (useIncrement() && std::fabs(d.increment) > kTol) {
    double hi = useMaximum() ? d.maximum : kTwoPi;
    double lo = useMinimum() ? d.minimum : 0.0;
    // Points around the angle are not enough when it lies outside the range. With bounds 30° and
    // 90°, base 0, increment 25° and angle 200°, its own neighbours 200°, 225° and 175° all fail;
    // the bounds contribute 50° and 75°, and 75° wins as the nearer.
    std::array<double, 9> candidates{};
    const double around[3] = {angle, lo, hi};
    for (int i = 0; i < 3; ++i) {
      Candidates grid = gridCandidates(around[i], base, d.increment, lo, hi);
      std::copy(grid.begin(), grid.end(), candidates.begin() + 3 * i);
    }
    double best = pzdyn::largestDouble();
    // Stays the answer when no candidate lies in the range; clampAngleToRange then replaces it by
    // an end if a bound is in use.
    double result = candidates[0];
    for (double c : candidates) {
      if (!inAngleRange(c, lo, hi))
        continue;
      double distance = angleDistance(c, angle);
      // A later candidate must be nearer by more than the tolerance, so rounding cannot displace
      // an equally near one found earlier, and those around the angle itself come first.
      if (distance < best - kTol) {
        result = c;
        best = distance;
      }
    }
    return clampAngleToRange(result, angle);
  }
  // 4. The nearer bound for an angle beyond one.
  if (d.minimum < d.maximum) {
    // An angle above the maximum can be nearer to the other end by direction: for 30° to 90°, 350°
    // goes to 30°. A tie goes to the lower end, in the branch below too.
    if (useMaximum() && angle > d.maximum) {
      double other = useMinimum() ? d.minimum : 0.0;
      angle =
          angleBetween(d.maximum, angle) < angleBetween(other, angle) - kTol ? d.maximum : other;
    }
    if (useMinimum() && angle < d.minimum) {
      double other = useMaximum() ? d.maximum : kTwoPi;
      angle =
          angleBetween(other, angle) < angleBetween(d.minimum, angle) - kTol ? other : d.minimum;
    }
  }
  // 5. A range that no rule above covered (one bound, or a range through 0).
  return clampAngleToRange(angle, angle);
}

PzArray<double> PzDbBlockParamValueSet::sortedValueListIncluding(double value) const {
  // Sorting and appending work on a copy, so the set keeps its items in the order they were given,
  // which is also the order they are filed in.
  PzArray<double> list = m_data->valueList;
  if (!list.contains(value))
    list.append(value);
  std::sort(list.begin(), list.end(), lessNanLast);
  return list;
}

// ---------------------------------------------------------------------------
// Filing

Pzen::ErrorStatus PzDbBlockParamValueSet::dwgOutFieldsHelper(PzDbDwgFiler* filer) const {
  const Data& d = *m_data;
  // This sequence is the format: dwgInFieldsHelper has to change with it. The angular and angDir
  // flags are not written.
  filer->wrInt32(d.flags);
  filer->wrDouble(d.minimum);
  filer->wrDouble(d.maximum);
  filer->wrDouble(d.increment);
  int count = std::min(d.valueList.length(), kMaxFiledValues);
  filer->wrInt16(static_cast<std::int16_t>(count));
  for (int i = 0; i < count; ++i)
    filer->wrDouble(d.valueList[i]);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockParamValueSet::dwgInFieldsHelper(PzDbDwgFiler* filer) {
  // Starting from the present rules carries angular and angDir over, since the stream does not
  // hold them.
  Data read = *m_data;
  read.flags = filer->rdInt32();
  read.minimum = filer->rdDouble();
  read.maximum = filer->rdDouble();
  read.increment = filer->rdDouble();
  read.valueList.removeAll();
  std::int16_t count = filer->rdInt16();
  // A negative count reads no values, and a count larger than the stream holds stops at the first
  // failed read.
  for (int i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    double item = filer->rdDouble();
    // Checked again after the read, so the result of a failed read does not enter the list.
    if (filer->filerStatus() == Pzen::eOk)
      read.valueList.append(item);
  }
  if (filer->filerStatus() == Pzen::eOk)
    *m_data = std::move(read);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockParamValueSet::dxfOutFieldsHelper(PzDbDxfFiler* filer,
                                                             std::int16_t flagsCode,
                                                             std::int16_t valueCode,
                                                             std::int16_t countCode,
                                                             std::int16_t markerCode) const {
  const Data& d = *m_data;
  PzDbDxfFilerWrap wrap(filer);
  wrap.wrString(markerCode, L"");
  wrap.wrInt32(flagsCode, d.flags);
  // The numbers take four codes in a row from valueCode, so 140 would use 140 to 143. The owner's
  // other codes must stay clear of them, because the reader goes by the code alone.
  wrap.wrDouble(valueCode, d.minimum);
  wrap.wrDouble(valueCode + 1, d.maximum);
  wrap.wrDouble(valueCode + 2, d.increment);
  int count = std::min(d.valueList.length(), kMaxFiledValues);
  wrap.wrInt16(countCode, static_cast<std::int16_t>(count));
  for (int i = 0; i < count; ++i)
    wrap.wrDouble(valueCode + 3, d.valueList[i]);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockParamValueSet::dxfInFieldsHelper(PzDbDxfFiler* filer,
                                                            std::int16_t flagsCode,
                                                            std::int16_t valueCode,
                                                            std::int16_t countCode,
                                                            std::int16_t markerCode) {
  Data read = *m_data;
  PzDbDxfFilerWrap wrap(filer);
  // The items may come in any order. A missing flag word, bound or increment keeps its present
  // number, but a missing count leaves the list empty.
  read.valueList.removeAll();
  while (!wrap.atSubclassEnd()) {
    int code = wrap.nextItem();
    if (code == flagsCode) {
      read.flags = wrap.rdInt32();
    } else if (code == valueCode) {
      read.minimum = wrap.rdDouble();
    } else if (code == valueCode + 1) {
      read.maximum = wrap.rdDouble();
    } else if (code == valueCode + 2) {
      read.increment = wrap.rdDouble();
    } else if (code == markerCode) {
      (void)wrap.rdString();
    } else if (code == countCode) {
      pzdyn::readDxfRun(wrap, wrap.rdInt16(), valueCode + 3,
                        [&](PzDbDxfFilerWrap& item) { read.valueList.append(item.rdDouble()); });
    } else {
      // Pushing the item back lets the owner read it as the next of its own fields. A negative
      // code ends the loop with nothing pushed back.
      if (code >= 0)
        wrap.pushBackItem();
      break;
    }
  }
  if (filer->filerStatus() == Pzen::eOk)
    *m_data = std::move(read);
  return filer->filerStatus();
}

// ---------------------------------------------------------------------------
// Tolerance predicates

namespace pzdyn {

bool exceedsTolerance(double x, double tol) {
  return x > tol;
}

bool belowNegativeTolerance(double x, double tol) {
  return x < -tol;
}

bool isZeroWithTolerance(double x, double tol) {
  // Written with negations so that it is the exact opposite of isNonZeroWithTolerance for every
  // input; a NaN counts as zero here.
  return !(x > tol) && !(x < -tol);
}

bool isNonZeroWithTolerance(double x, double tol) {
  return x > tol || x < -tol;
}

bool greaterOrEqualWithTolerance(double a, double b, double tol) {
  // The tolerance widens this test but narrows the strict ones below: with b = 10 and tol = 0.5,
  // 9.5 passes here, while greaterWithTolerance still refuses 10.5.
  return a >= b - tol;
}

bool greaterWithTolerance(double a, double b, double tol) {
  return a > b + tol;
}

bool lessWithTolerance(double a, double b, double tol) {
  return a < b - tol;
}

bool equalWithTolerance(double a, double b, double tol) {
  double diff = std::fabs(a - b);
  // Settles two zeros before the division below, given a tolerance that is not negative.
  if (diff <= tol)
    return true;
  // The relative test helps large numbers: 1e9 and 1e9 + 0.01 at 1e-10 differ by a ratio of 1e-11
  // and are equal. With a coarse tolerance it would merge distinct values, such as 100 and 109 at
  // 0.1.
  if (tol < 1e-7)
    return diff / std::max(std::fabs(a), std::fabs(b)) <= tol;
  return false;
}

// Not an order to sort by, because equality within a tolerance does not carry over: at tolerance
// 1, 0 equals 0.6 and 0.6 equals 1.2, but 0 is below 1.2.
int compareWithTolerance(double a, double b, double tol) {
  if (equalWithTolerance(a, b, tol))
    return 0;
  return a - b > tol ? 1 : -1;
}

double largestDouble() {
  return std::numeric_limits<double>::max();
}

} // namespace pzdyn
