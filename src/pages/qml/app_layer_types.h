/*
 * Makes lower-layer types visible to QML through small wrapper structs that carry only
 * registration macros and, for some singletons, a forwarding create(). Four kinds occur:
 * singletons, value types with lower-case names, elements QML may create, and elements it may only
 * receive. The name in the macro is what QML code writes, so changing it breaks the QML that uses
 * it, while the wrapper's own name does not matter there.
 */
#pragma once

// The one list of velorin_app types that QML sees. The QML module lives on velorin_pages, so a
// type of the lower layer reaches it through a wrapper here: add one wrapper when a velorin_app
// header gains QML_ELEMENT / QML_SINGLETON / QML_VALUE_TYPE, with the same kind of registration.
// Types of velorin_pages need no line: their own macros register them.
// A singleton that hands out the program's one object forwards its create() here: Qt 6.4 builds
// a fresh object for any default-constructible type unless the wrapper has create().

#include "app/covers/cover_source.h"
#include "app/covers/playing_cover_controller.h"
#include "app/flags/app_flags.h"
#include "app/pictures/app_pictures.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/shell/shell_context.h"
#include "app/theme/app_theme.h"
#include "app/theme/color_scheme.h"
#include "app/theme/component_themes.h"
#include "app/theme/theme_data.h"
#include "app/window/window_actions.h"
#include "components/dialogs/auto_play_countdown.h"
#include "components/dialogs/mobile_network_prompt.h"
#include "components/focus/focus_chain_splice.h"
#include "components/focus/directional_focus.h"
#include "components/focus/focus_fence.h"
#include "components/focus/keyboard_focus.h"
#include "components/icons/app_icons.h"
#include "components/popup/popup_layer_controller.h"
#include "components/popup/popup_result.h"
#include "components/texts/app_texts.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
// shared rows and controls
#include "components/controls/alphabet_index_state.h"
#include "components/controls/marquee_layout.h"
#include "components/controls/throttled_ticker.h"
#include "components/rows/kept_rows.h"
#include "components/rows/song_tile_look.h"
#include "components/rows/song_tiles.h"
#include "components/sheets/filter_section_sizing.h"
// TV controls
#include "components/tv/tv_focus_tracking.h"
#include "components/tv/tv_grid.h"
#include "components/tv/tv_keys.h"
#include "components/tv/tv_scroll.h"
#include "components/tv/tv_texts.h"

#include <QtQml/qqml.h>

namespace velorin::qml {

struct AppFlagsForeign {
    // Q_GADGET gives the wrapper the meta-object in which the QML_ macros record their settings;
    // QML_FOREIGN then points the registration at the real type.
    Q_GADGET
    QML_FOREIGN(velorin::AppFlags)
    QML_NAMED_ELEMENT(AppFlags)
    QML_SINGLETON
public:
    // The engine takes ownership of the returned object unless it is marked CppOwnership. This
    // only forwards, so any such marking belongs in AppFlags::create().
    static velorin::AppFlags* create(QQmlEngine* qml, QJSEngine* js) { return velorin::AppFlags::create(qml, js); }
};

struct AppThemeForeign {
    Q_GADGET
    QML_FOREIGN(velorin::AppTheme)
    QML_NAMED_ELEMENT(AppTheme)
    QML_SINGLETON
public:
    // Q_GADGET leaves the struct in a private section, so the public label above is needed for
    // create() to be reachable.
    static velorin::AppTheme* create(QQmlEngine* qml, QJSEngine* js) { return velorin::AppTheme::create(qml, js); }
};

// A value type: QML holds copies instead of a pointer to a shared object. Its name must begin with
// a lower-case letter, as capitals are kept for object types.
struct ColorSchemeForeign {
    Q_GADGET
    QML_FOREIGN(velorin::ColorScheme)
    QML_VALUE_TYPE(colorScheme)
};

struct ThemeDataForeign {
    Q_GADGET
    QML_FOREIGN(velorin::ThemeData)
    QML_VALUE_TYPE(themeData)
};

struct IndicatorThemeForeign {
    Q_GADGET
    QML_FOREIGN(velorin::IndicatorTheme)
    QML_VALUE_TYPE(indicatorTheme)
};

// Once registered, the name can also serve as a type in QML, for instance for a property declared
// as tabBarTheme.
struct TabBarThemeForeign {
    Q_GADGET
    QML_FOREIGN(velorin::TabBarTheme)
    QML_VALUE_TYPE(tabBarTheme)
};

struct BottomNavigationThemeForeign {
    Q_GADGET
    QML_FOREIGN(velorin::BottomNavigationTheme)
    QML_VALUE_TYPE(bottomNavigationTheme)
};

struct BarThemeForeign {
    Q_GADGET
    QML_FOREIGN(velorin::BarTheme)
    QML_VALUE_TYPE(barTheme)
};

struct SurfaceShapeThemeForeign {
    Q_GADGET
    QML_FOREIGN(velorin::SurfaceShapeTheme)
    QML_VALUE_TYPE(surfaceShapeTheme)
};

struct CardThemeForeign {
    Q_GADGET
    QML_FOREIGN(velorin::CardTheme)
    QML_VALUE_TYPE(cardTheme)
};

struct PanelThemeForeign {
    Q_GADGET
    QML_FOREIGN(velorin::PanelTheme)
    QML_VALUE_TYPE(panelTheme)
};

// A singleton without create(): the engine constructs its own instance, so the type must be
// default-constructible. Add a create() if QML ever has to share state with an object held by C++.
struct AppIconsForeign {
    Q_GADGET
    QML_FOREIGN(velorin::AppIcons)
    QML_NAMED_ELEMENT(AppIcons)
    QML_SINGLETON
};

struct WindowActionsForeign {
    Q_GADGET
    QML_FOREIGN(velorin::WindowActions)
    QML_NAMED_ELEMENT(WindowActions)
    QML_SINGLETON
};

struct AppPicturesForeign {
    Q_GADGET
    QML_FOREIGN(velorin::AppPictures)
    QML_NAMED_ELEMENT(AppPictures)
    QML_SINGLETON
};

struct AppTextsForeign {
    Q_GADGET
    QML_FOREIGN(velorin::AppTexts)
    QML_NAMED_ELEMENT(AppTexts)
    QML_SINGLETON
};

struct ToastCenterForeign {
    Q_GADGET
    QML_FOREIGN(velorin::ToastCenter)
    QML_NAMED_ELEMENT(ToastCenter)
    QML_SINGLETON
public:
    static velorin::ToastCenter* create(QQmlEngine* qml, QJSEngine* js) { return velorin::ToastCenter::create(qml, js); }
};

// QML cannot instantiate this type, and the string is the error text it gets when it tries. The
// name remains usable for typing properties, and objects have to come from C++.
struct NotificationListForeign {
    Q_GADGET
    QML_FOREIGN(velorin::NotificationList)
    QML_NAMED_ELEMENT(NotificationList)
    QML_UNCREATABLE("made by the program")
};

struct PopupResultForeign {
    Q_GADGET
    QML_FOREIGN(velorin::PopupResult)
    QML_NAMED_ELEMENT(PopupResult)
    QML_UNCREATABLE("made by the program")
};

// Uncreatable, unlike PopupLayer below, which QML reaches directly by name as a singleton.
struct PopupLayerControllerForeign {
    Q_GADGET
    QML_FOREIGN(velorin::PopupLayerController)
    QML_NAMED_ELEMENT(PopupLayerController)
    QML_UNCREATABLE("made by the program")
};

struct PopupLayerForeign {
    Q_GADGET
    QML_FOREIGN(velorin::PopupLayer)
    QML_NAMED_ELEMENT(PopupLayer)
    QML_SINGLETON
public:
    static velorin::PopupLayer* create(QQmlEngine* qml, QJSEngine* js) { return velorin::PopupLayer::create(qml, js); }
};

struct CardDialogLayerForeign {
    Q_GADGET
    QML_FOREIGN(velorin::CardDialogLayer)
    QML_NAMED_ELEMENT(CardDialogLayer)
    QML_SINGLETON
public:
    static velorin::CardDialogLayer* create(QQmlEngine* qml, QJSEngine* js) { return velorin::CardDialogLayer::create(qml, js); }
};

// Neither singleton nor uncreatable, so every declaration in QML makes a separate object with its
// own state.
struct AutoPlayCountdownForeign {
    Q_GADGET
    QML_FOREIGN(velorin::AutoPlayCountdown)
    QML_NAMED_ELEMENT(AutoPlayCountdown)
};

struct MobileStreamPermissionForeign {
    Q_GADGET
    QML_FOREIGN(velorin::MobileStreamPermission)
    QML_NAMED_ELEMENT(MobileStreamPermission)
    QML_SINGLETON
};

struct FullScreenPlayerFlagForeign {
    Q_GADGET
    QML_FOREIGN(velorin::FullScreenPlayerFlag)
    QML_NAMED_ELEMENT(FullScreenPlayerFlag)
    QML_SINGLETON
public:
    // Must keep the exact signature with QQmlEngine and QJSEngine pointers, or Qt does not
    // recognise it as the singleton's factory.
    static velorin::FullScreenPlayerFlag* create(QQmlEngine* qml, QJSEngine* js)
    {
        return velorin::FullScreenPlayerFlag::create(qml, js);
    }
};

struct ShellContextForeign {
    // The one wrapper whose QML name differs from the C++ class: QML writes Shell, not
    // ShellContext.
    Q_GADGET
    QML_FOREIGN(velorin::ShellContext)
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON
public:
    static velorin::ShellContext* create(QQmlEngine* qml, QJSEngine* js) { return velorin::ShellContext::create(qml, js); }
};

// Covers.
struct CoverSourceForeign {
    Q_GADGET
    QML_FOREIGN(velorin::CoverSource)
    QML_NAMED_ELEMENT(CoverSource)
};

// QML can declare a CoverSource itself but only receives this controller from C++.
struct PlayingCoverControllerForeign {
    Q_GADGET
    QML_FOREIGN(velorin::PlayingCoverController)
    QML_NAMED_ELEMENT(PlayingCoverController)
    QML_UNCREATABLE("made by the program")
};

// shared rows and controls
struct SongTileLookForeign {
    Q_GADGET
    QML_FOREIGN(velorin::SongTileLook)
    QML_VALUE_TYPE(songTileLook)
};

// An object type with a capital name, reached without declaring it; songTileLook above is a plain
// value instead.
struct SongTilesForeign {
    Q_GADGET
    QML_FOREIGN(velorin::SongTiles)
    QML_NAMED_ELEMENT(SongTiles)
    QML_SINGLETON
};

struct MarqueeLayoutForeign {
    Q_GADGET
    QML_FOREIGN(velorin::MarqueeLayout)
    QML_NAMED_ELEMENT(MarqueeLayout)
};

struct AlphabetIndexStateForeign {
    Q_GADGET
    QML_FOREIGN(velorin::AlphabetIndexState)
    QML_NAMED_ELEMENT(AlphabetIndexState)
};

struct ThrottledTickerForeign {
    Q_GADGET
    QML_FOREIGN(velorin::ThrottledTicker)
    QML_NAMED_ELEMENT(ThrottledTicker)
};

struct FilterSectionSizingForeign {
    Q_GADGET
    QML_FOREIGN(velorin::FilterSectionSizing)
    QML_NAMED_ELEMENT(FilterSectionSizing)
    QML_SINGLETON
};

struct TvFocusTrackingForeign {
    Q_GADGET
    QML_FOREIGN(velorin::TvFocusTracking)
    QML_NAMED_ELEMENT(TvFocusTracking)
};

// Created in QML where it is needed, so two fences never share members through the registration.
struct FocusFenceForeign {
    Q_GADGET
    QML_FOREIGN(velorin::FocusFence)
    QML_NAMED_ELEMENT(FocusFence)
};

struct FocusChainSpliceForeign {
    Q_GADGET
    QML_FOREIGN(velorin::FocusChainSplice)
    QML_NAMED_ELEMENT(FocusChainSplice)
};

struct KeptRowsForeign {
    Q_GADGET
    QML_FOREIGN(velorin::KeptRows)
    QML_NAMED_ELEMENT(KeptRows)
};

struct DirectionalFocusForeign {
    Q_GADGET
    QML_FOREIGN(velorin::DirectionalFocus)
    QML_NAMED_ELEMENT(DirectionalFocus)
    QML_SINGLETON
};

struct KeyboardFocusForeign {
    Q_GADGET
    QML_FOREIGN(velorin::KeyboardFocus)
    QML_NAMED_ELEMENT(KeyboardFocus)
    QML_SINGLETON
public:
    // Forwarded so that QML gets the object KeyboardFocus::create() chooses; DirectionalFocus
    // above has no such function and is built by the engine.
    static velorin::KeyboardFocus* create(QQmlEngine* qml, QJSEngine* js) { return velorin::KeyboardFocus::create(qml, js); }
};

// This and the TV singletons below have no create(), so each QML engine builds its own instance of
// them.
struct TvKeysForeign {
    Q_GADGET
    QML_FOREIGN(velorin::TvKeys)
    QML_NAMED_ELEMENT(TvKeys)
    QML_SINGLETON
};

struct TvTextsForeign {
    Q_GADGET
    QML_FOREIGN(velorin::TvTexts)
    QML_NAMED_ELEMENT(TvTexts)
    QML_SINGLETON
};

struct TvGridForeign {
    Q_GADGET
    QML_FOREIGN(velorin::TvGrid)
    QML_NAMED_ELEMENT(TvGrid)
    QML_SINGLETON
};

struct TvScrollForeign {
    Q_GADGET
    QML_FOREIGN(velorin::TvScroll)
    QML_NAMED_ELEMENT(TvScroll)
    QML_SINGLETON
};

} // namespace velorin::qml
