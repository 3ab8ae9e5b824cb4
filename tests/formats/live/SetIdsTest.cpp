// A copied subtree takes fresh target ids, and its references follow them.
#include "formats/live/write/SetIds.h"
#include "platform/Xml.h"
#include "support/Testing.h"

namespace trell::AbletonWriter {
namespace {

// Ids are handed out in document order from the number given to the constructor, one for each
// target that has an id: AutomationTarget takes 100, ControllerTargets.5 takes 101, Pointee 102
// and FreezeModulationTarget 103, so the next free one is 104.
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
    // A target without an id is given none and uses up no number, or the Pointee below would be
    // 103.
    EXPECT_FALSE(device.child("ModulationTarget").attr("Id"));
    EXPECT_EQ(device.child("Pointee").attr("Id"), "102");
    EXPECT_EQ(device.child("FreezeModulationTarget").attr("Id"), "103");
    EXPECT_EQ(device.child("Chain").attr("Id"), "7");  // not a target
    EXPECT_EQ(ids.nextTarget(), 104);
}

// A copy renewed from where its original's targets lie is renewed as a search of its own would renew it.
TEST(SetIds, RenewsACopyByItsOriginalsLayoutAsByASearch) {
    const XmlDocument set = XmlDocument::parse(
        toBytes(R"(<Set><Device Id="1"><A><B><PointeeId Value="7"/></B><AutomationTarget Id="7"/></A><C><D/><E/></C>)"
                R"(<Outside><PointeeId Value="3"/><PointeeId/></Outside><Sends><Send><ModulationTarget Id="7"/></Send>)"
                R"(<Send><ModulationTarget/></Send></Sends><ControllerTargets.0 Id="2"/><ControllerTargets.1 Id="5"/>)"
                R"(<Last><PointeeId Value="2"/><PointeeId Value="7"/></Last></Device><Copies/></Set>)"));
    const XmlElement original = set.root().child("Device");
    // The layout is taken from the untouched original, whose shape each copy shares.
    const IdLayout layout(original);
    // The three copies are made before any renewal, so each still holds the original's ids.
    const XmlElement searched = set.root().child("Copies").appendCopy(original);
    const XmlElement laidOut = set.root().child("Copies").appendCopy(original);
    const XmlElement again = set.root().child("Copies").appendCopy(original);
    SetIds bySearch(100);
    SetIds byLayout(100);
    bySearch.renew(searched);
    byLayout.renew(laidOut, layout);
    const auto text = [](XmlElement element) {
        std::string printed;
        element.serialiseInto(printed, "", 0);
        return printed;
    };
    EXPECT_EQ(text(laidOut), text(searched));
    // The AutomationTarget becomes 100 and the ModulationTarget in the first Send 101. Both had id
    // 7, and references to 7 follow the later one.
    EXPECT_EQ(laidOut.child("Last").kids()[1].attr("Value"), "101");  // the later of two targets 7
    EXPECT_EQ(byLayout.nextTarget(), bySearch.nextTarget());
    // Numbering goes on from 104 in both. One copy is renewed a second time and the other for the
    // first, yet they must print alike, which shows that a layout can be used again.
    bySearch.renew(searched);
    byLayout.renew(again, layout);
    EXPECT_EQ(text(again), text(searched));
}

}  // namespace
}  // namespace trell::AbletonWriter
