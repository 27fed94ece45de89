/*
 * Makes one rotate and one scale action with fixed names, points and connection records, each call
 * returning a new object, so that a test may change its copy without touching another's.
 */
#include "support/module/base_point_actions.h"

PzSmartPtr<PzDbBlockRotateAction> filledRotateAction() {
  auto rotate = pzMakeCounted<PzDbBlockRotateAction>();
  rotate->setName(L"Rotate1");
  rotate->setDependent(false);
  rotate->setBasePoint(PzGePoint3d(1, 2, 0));
  rotate->setOffset(PzGePoint3d(0.5, 0, 0));
  rotate->setConnections(PzDbConnectionPoint(3, L"UpdatedBaseX", L"BaseX", PzDb::kDwgReal), 0);
  rotate->setConnections(PzDbConnectionPoint(3, L"UpdatedBaseY", L"BaseY", PzDb::kDwgReal), 1);
  rotate->setConnections(PzDbConnectionPoint(4, L"AngleDelta", L"DeltaRotation", PzDb::kDwgReal),
                         2);
  return rotate;
}

PzSmartPtr<PzDbBlockScaleAction> filledScaleAction() {
  auto scale = pzMakeCounted<PzDbBlockScaleAction>();
  scale->setName(L"Scale1");
  scale->setBasePoint(PzGePoint3d(1, 2, 0));
  // Records 0 and 1, which carry the base point in the rotate action, are not set here and stay as
  // construction left them; the factors take 2 to 4.
  scale->setConnections(PzDbConnectionPoint(4, L"Scale", L"Scale", PzDb::kDwgReal), 2);
  scale->setConnections(PzDbConnectionPoint(5, L"XScale", L"XScale", PzDb::kDwgReal), 3);
  scale->setConnections(PzDbConnectionPoint(6, L"YScale", L"YScale", PzDb::kDwgReal), 4);
  scale->setScaleType(PzDbBlockAction::kY);
  return scale;
}
