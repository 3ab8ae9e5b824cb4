// A copied subtree takes fresh target ids, and its references follow them.
#include "formats/live/write/SetIds.h"
#include "platform/Xml.h"
#include "support/Testing.h"

namespace trell::AbletonWriter {
namespace {

TEST(SetIds, RenewsTargetsAndTheReferencesToThemWhereverTheyStand) {
    const XmlDocument copied = XmlDocument::parse(
        toBytes(R"(<Device><Envelope><PointeeId Value="7"/></Envelope><Volume><AutomationTarget Id="7"/></Volume>)"
                R"(<Outside><PointeeId Value="3"/></Outside><ControllerTargets.5 Id="9"/><ModulationTarget/>)"
                R"(<Pointee Id="2"/><FreezeModulationTarget Id="4"/><Chain Id="7"/></Device>)"));
    SetIds ids(100);
    ids.renew(copied.root());
    const XmlElement device = copied.root();
    EXPECT_EQ(device.child("Volume/AutomationTarget").attr("Id"), "100");
    EXPECT_EQ(device.child("Envelope/PointeeId").value(""), "100");  // it came before its target
    EXPECT_EQ(device.child("Outside/PointeeId").value(""), "3");     // no target of the copy
    EXPECT_EQ(device.child("ControllerTargets.5").attr("Id"), "101");
    EXPECT_FALSE(device.child("ModulationTarget").attr("Id"));
    EXPECT_EQ(device.child("Pointee").attr("Id"), "102");
    EXPECT_EQ(device.child("FreezeModulationTarget").attr("Id"), "103");
    EXPECT_EQ(device.child("Chain").attr("Id"), "7");  // not a target
    EXPECT_EQ(ids.nextTarget(), 104);
}

}  // namespace
}  // namespace trell::AbletonWriter
