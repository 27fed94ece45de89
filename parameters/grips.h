// The simple grips: grip classes that add nothing to the grip base but
// their class and, for the linear and alignment grips, the direction in
// which the grip may be dragged. The XY, polar and rotation grips use the
// grip base's implementation unchanged; the linear and alignment grips have
// implementations of their own that add the orientation.
#pragma once

#include "framework/block_grip.h"
#include "pzbase/geometry.h"

class PZDYN_API PzDbBlockXYGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockXYGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockXYGrip();
  ~PzDbBlockXYGrip() override;

protected:
  explicit PzDbBlockXYGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockPolarGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockPolarGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockPolarGrip();
  ~PzDbBlockPolarGrip() override;

protected:
  explicit PzDbBlockPolarGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockRotationGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockRotationGrip)
public:
  /// A new grip on a grip base implementation with its defaults.
  PzDbBlockRotationGrip();
  ~PzDbBlockRotationGrip() override;

protected:
  explicit PzDbBlockRotationGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLinearGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockLinearGrip)
public:
  /// A new grip on its own implementation: grip base defaults, zero orientation.
  PzDbBlockLinearGrip();
  ~PzDbBlockLinearGrip() override;

protected:
  explicit PzDbBlockLinearGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockLinearGripImpl : public PzDbBlockGripImpl {
public:
  PzDbBlockLinearGripImpl();
  ~PzDbBlockLinearGripImpl() override;

  PzGeVector3d orientation;
};

class PZDYN_API PzDbBlockAlignmentGrip : public PzDbBlockGrip {
  PZDYN_DECLARE_MEMBERS(PzDbBlockAlignmentGrip)
public:
  /// A new grip on its own implementation: grip base defaults, zero orientation.
  PzDbBlockAlignmentGrip();
  ~PzDbBlockAlignmentGrip() override;

protected:
  explicit PzDbBlockAlignmentGrip(PzDbSystemInternals* impl);
};

class PZDYN_API PzDbBlockAlignmentGripImpl : public PzDbBlockGripImpl {
public:
  PzDbBlockAlignmentGripImpl();
  ~PzDbBlockAlignmentGripImpl() override;

  PzGeVector3d orientation;
};
