"""Interaction modules: the channel's module list, the module icons and the module pages.

Module addresses in the list may hold "{origin}", replaced by the scheme and host the
client asked (so the same list works on every host name of the service).
"""

ICONS = "{origin}/standin/interaction/icons/"
PAGES = "{origin}/standin/interaction/pages/"


def _module(code, name_cn, name_en, page, icon, query_enabled="Y"):
    stem, _, extension = icon.partition(".")
    return {
        "code": code,
        "nameCN": name_cn,
        "nameEN": name_en,
        "actionUrl": PAGES + page,
        "iconUrl": ICONS + icon,
        "activeIconUrl": ICONS + stem + "-active." + extension,
        "queryEnabled": query_enabled,
    }


def default_modules():
    """What every channel offers until the admin API sets another list."""
    return [
        _module("questionnaire", "问卷", "Questionnaire", "questionnaire", "questionnaire.png"),
        _module("notice", "公告", "Notice", "notice", "notice.svg", query_enabled="N"),
        _module("checkin", "签到", "Check-in", "checkin", "checkin.svg"),
        _module("answercard", "答题卡", "Answer card", "answercard", "answercard.png"),
        _module("lottery", "抽奖", "Lottery", "lottery", "lottery.svg"),
        _module("handout", "讲义", "Handouts", "handout", "handout.svg"),
        _module("custom", "自定义", "Custom page", "custom", "custom.svg"),
    ]


def fill_origin(value, origin):
    """The value with "{origin}" replaced in every text inside it."""
    if isinstance(value, str):
        return value.replace("{origin}", origin)
    if isinstance(value, list):
        return [fill_origin(item, origin) for item in value]
    if isinstance(value, dict):
        return {key: fill_origin(item, origin) for key, item in value.items()}
    return value
