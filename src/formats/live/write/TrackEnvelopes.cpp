/*
 * Finds the events list to fill for a target's automation, building a bare envelope around it when
 * the track has none. The index by target id lasts until a call names another envelope list, so
 * consecutive calls for one track scan its envelopes once.
 */
#include "formats/live/write/TrackEnvelopes.h"

#include "base/ConversionError.h"
#include "formats/live/write/SetValues.h"

namespace trell::AbletonWriter {

XmlElement TrackEnvelopes::events(XmlElement track, XmlElement target) {
    const auto id = target.child("AutomationTarget").attr("Id");
    const XmlElement list = track.child("AutomationEnvelopes/Envelopes");
    if (!target || !id || !list) throw ConversionError("Live template MainTrack layout");
    if (list_ != list) {
        const auto existing = list.kids();
        list_ = list;
        byTarget_.clear();
        children_ = existing.size();
        // The first of several envelopes for one target is kept, as try_emplace leaves an existing
        // entry alone.
        for (const XmlElement& envelope : existing)
            byTarget_.try_emplace(std::string(envelope.value("EnvelopeTarget/PointeeId").value_or("")), envelope);
    }
    XmlElement& envelope = byTarget_[std::string(*id)];
    if (!envelope) {
        // With two envelopes in the list, the first one made here gets Id 2 and the next Id 3.
        envelope = add(list, "AutomationEnvelope", std::nullopt, {{"Id", std::to_string(children_++)}});
        add(add(envelope, "EnvelopeTarget"), "PointeeId", std::string(*id));
        const XmlElement automation = add(envelope, "Automation");
        add(automation, "Events");
        const XmlElement view = add(automation, "AutomationTransformViewState");
        add(view, "IsTransformPending", false);
        add(view, "TimeAndValueTransforms");
    }
    const XmlElement events = envelope.child("Automation/Events");
    if (!events) throw ConversionError("Live template envelope layout");
    events.removeChildren();
    return events;
}

}  // namespace trell::AbletonWriter
