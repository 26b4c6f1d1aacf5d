/*
 * Defines the tween options as 32-bit enumerations and pairs each with a table of its member
 * names. An overload of NamesOf returns the table for its enumeration, and NameOf searches that
 * table to turn a value into text. The enumerations and the tables are written out separately, so
 * a new member has to be added in both places.
 */
#pragma once
// The tweening package's enumerations, as scripts pass them to tweens. Each
// has a name table so bindings can publish the members by name.
#include <cstdint>
#include <span>
#include <utility>

namespace engine::tweening {

// The values combine as bits: All is 3, which is AutoPlaySequences (1) plus AutoPlayTweeners (2).
enum class AutoPlay : int32_t { None = 0, AutoPlaySequences = 1, AutoPlayTweeners = 2, All = 3 };

// Each axis is a bit of its own, starting at 2, so axes can be combined without clashing. A
// combination such as X with Y, 6, is not a member and has no name.
enum class AxisConstraint : int32_t { None = 0, X = 2, Y = 4, Z = 8, W = 16 };

// Apart from Unset the values are implicit and count up from Linear = 1 to INTERNAL_Custom = 37,
// so inserting a member in the middle renumbers every one after it. Evaluate replaces Unset with
// the fallback ease its caller passes.
enum class Ease : int32_t {
    Unset = 0,
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    // For the four flash curves Evaluate reads its two extra numbers as the count of peaks and the
    // decay, where the elastic curves read them as amplitude and period.
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
    // Evaluate returns 1 for this at every time, 0 included, so it has no starting value of 0 as
    // the standard curves do.
    INTERNAL_Zero,
    // Calls the custom function of the EaseSpec; when none is set, Evaluate returns the clamped
    // time, just as Linear does.
    INTERNAL_Custom,
};

enum class LogBehaviour : int32_t { Default = 0, Verbose = 1, ErrorsOnly = 2 };

enum class LoopType : int32_t { Restart = 0, Yoyo = 1, Incremental = 2 };

enum class PathMode : int32_t { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };

// A value-initialised PathType is already Linear; there is no unset member as in Ease.
enum class PathType : int32_t { Linear = 0, CatmullRom = 1, CubicBezier = 2 };

enum class RotateMode : int32_t { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };

// These are plain numbered choices, not bits: Uppercase (2) combined with All (1) would give 3,
// which is Lowercase.
enum class ScrambleMode : int32_t { None = 0, All = 1, Uppercase = 2, Lowercase = 3, Numerals = 4, Custom = 5 };

enum class TweenType : int32_t { Tweener = 0, Sequence = 1, Callback = 2 };

enum class UpdateType : int32_t { Normal = 0, Late = 1, Fixed = 2, Manual = 3 };

// A view that does not own its pairs, so whatever array it is made from must outlive it.
template <class E>
using EnumNames = std::span<const std::pair<const char*, E>>;

// Names in declaration order.
inline EnumNames<AutoPlay> NamesOf(AutoPlay) {
    // The array is static because the returned span only points at it; an ordinary local would be
    // gone once the function returns. The same holds for the tables below.
    static constexpr std::pair<const char*, AutoPlay> k[] = {{"None", AutoPlay::None}, {"AutoPlaySequences", AutoPlay::AutoPlaySequences}, {"AutoPlayTweeners", AutoPlay::AutoPlayTweeners}, {"All", AutoPlay::All}};
    return k;
}

inline EnumNames<AxisConstraint> NamesOf(AxisConstraint) {
    // Lists the single axes only, so a caller that needs text for a combination has to test the
    // bits itself.
    static constexpr std::pair<const char*, AxisConstraint> k[] = {{"None", AxisConstraint::None}, {"X", AxisConstraint::X}, {"Y", AxisConstraint::Y}, {"Z", AxisConstraint::Z}, {"W", AxisConstraint::W}};
    return k;
}

inline EnumNames<Ease> NamesOf(Ease) {
    // Holds all 38 members. One left out here would still compile, but NameOf would return null
    // for it.
    static constexpr std::pair<const char*, Ease> k[] = {{"Unset", Ease::Unset}, {"Linear", Ease::Linear}, {"InSine", Ease::InSine}, {"OutSine", Ease::OutSine}, {"InOutSine", Ease::InOutSine}, {"InQuad", Ease::InQuad}, {"OutQuad", Ease::OutQuad}, {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic}, {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart}, {"OutQuart", Ease::OutQuart}, {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint}, {"OutQuint", Ease::OutQuint}, {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo}, {"OutExpo", Ease::OutExpo}, {"InOutExpo", Ease::InOutExpo}, {"InCirc", Ease::InCirc}, {"OutCirc", Ease::OutCirc}, {"InOutCirc", Ease::InOutCirc}, {"InElastic", Ease::InElastic}, {"OutElastic", Ease::OutElastic}, {"InOutElastic", Ease::InOutElastic}, {"InBack", Ease::InBack}, {"OutBack", Ease::OutBack}, {"InOutBack", Ease::InOutBack}, {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce}, {"InOutBounce", Ease::InOutBounce}, {"Flash", Ease::Flash}, {"InFlash", Ease::InFlash}, {"OutFlash", Ease::OutFlash}, {"InOutFlash", Ease::InOutFlash}, {"INTERNAL_Zero", Ease::INTERNAL_Zero}, {"INTERNAL_Custom", Ease::INTERNAL_Custom}};
    return k;
}

inline EnumNames<LogBehaviour> NamesOf(LogBehaviour) {
    static constexpr std::pair<const char*, LogBehaviour> k[] = {{"Default", LogBehaviour::Default}, {"Verbose", LogBehaviour::Verbose}, {"ErrorsOnly", LogBehaviour::ErrorsOnly}};
    return k;
}

inline EnumNames<LoopType> NamesOf(LoopType) {
    static constexpr std::pair<const char*, LoopType> k[] = {{"Restart", LoopType::Restart}, {"Yoyo", LoopType::Yoyo}, {"Incremental", LoopType::Incremental}};
    return k;
}

inline EnumNames<PathMode> NamesOf(PathMode) {
    static constexpr std::pair<const char*, PathMode> k[] = {{"Ignore", PathMode::Ignore}, {"Full3D", PathMode::Full3D}, {"TopDown2D", PathMode::TopDown2D}, {"Sidescroller2D", PathMode::Sidescroller2D}};
    return k;
}

inline EnumNames<PathType> NamesOf(PathType) {
    static constexpr std::pair<const char*, PathType> k[] = {{"Linear", PathType::Linear}, {"CatmullRom", PathType::CatmullRom}, {"CubicBezier", PathType::CubicBezier}};
    return k;
}

inline EnumNames<RotateMode> NamesOf(RotateMode) {
    static constexpr std::pair<const char*, RotateMode> k[] = {{"Fast", RotateMode::Fast}, {"FastBeyond360", RotateMode::FastBeyond360}, {"WorldAxisAdd", RotateMode::WorldAxisAdd}, {"LocalAxisAdd", RotateMode::LocalAxisAdd}};
    return k;
}

inline EnumNames<ScrambleMode> NamesOf(ScrambleMode) {
    static constexpr std::pair<const char*, ScrambleMode> k[] = {{"None", ScrambleMode::None}, {"All", ScrambleMode::All}, {"Uppercase", ScrambleMode::Uppercase}, {"Lowercase", ScrambleMode::Lowercase}, {"Numerals", ScrambleMode::Numerals}, {"Custom", ScrambleMode::Custom}};
    return k;
}

inline EnumNames<TweenType> NamesOf(TweenType) {
    static constexpr std::pair<const char*, TweenType> k[] = {{"Tweener", TweenType::Tweener}, {"Sequence", TweenType::Sequence}, {"Callback", TweenType::Callback}};
    return k;
}

inline EnumNames<UpdateType> NamesOf(UpdateType) {
    static constexpr std::pair<const char*, UpdateType> k[] = {{"Normal", UpdateType::Normal}, {"Late", UpdateType::Late}, {"Fixed", UpdateType::Fixed}, {"Manual", UpdateType::Manual}};
    return k;
}

// The member's name, or null for a value without one.
template <class E>
const char* NameOf(E value) {
    // E{} serves only to select the overload of NamesOf; its value is not used. The scan compares
    // values, so LoopType 1 gives "Yoyo". The names are string literals, so the returned pointer
    // stays valid and must not be freed.
    for (const auto& [name, v] : NamesOf(E{}))
        if (v == value) return name;
    // Reached by numbers cast from outside the enumeration, such as LoopType 7, and by combined
    // flags; callers must check for null before using the text.
    return nullptr;
}

}  // namespace engine::tweening
