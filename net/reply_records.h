/*
 * Defines plain data records whose static Fields() templates hand each key and member to a
 * visitor. PostReq() reads the result and description of whichever reply type it was given, then
 * passes the callback a pointer to the record. That record is local to the routine, so a callback
 * must copy what it wants to keep. Apart from LoginResponse, the replies derived from Response
 * carry their payload in a single info member, whose type differs from reply to reply.
 */
#pragma once
// The reply records of the API server and the package record sent with the class-list request.
// JSON keys are the field names; every field is listed once in Fields(), which drives both
// directions of the mapping (net/json_mapping.h).
#include "net/json_mapping.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace net {

// Base of every reply: the server's result code, its message and its clock.
struct Response {
  // PostReq() turns this code into an empty error text for the callback; with another code the
  // callback receives the description instead.
  static constexpr std::int32_t RESPONSE_OK = 1;
  // PostReq() clears the account on this code, unless the address is exempt, and still calls the
  // callback afterwards.
  static constexpr std::int32_t SIGNED_OUT = -1;

  // The default equals neither constant above, so a record whose result was never filled is not
  // taken for a success or a sign-out.
  std::int32_t result = 0;
  QString description;
  std::int64_t systemTime = 0;

  const QString& Description() const { return description; }
  void Description(const QString& text) { description = text; }

  // Self is deduced as a const or a mutable record, so the same list can serve writing and
  // filling. A member left out of the list compiles without complaint but is not mapped in either
  // direction.
  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    v("result", s.result);
    v("description", s.description);
    v("systemTime", s.systemTime);
  }
};

// The sign-in reply: the user record beside the progress lists. ClsInfo and ChInfo are also used
// by GetClassProgressResponse, so a change to either row alters both replies.
struct LoginResponse : Response {
  struct Level {
    QString class_type;
    std::int32_t level = 0;
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("class_type", s.class_type);
      v("level", s.level);
    }
  };

  // One class-progress row; the four text fields carry decimal integers.
  struct ClsInfo {
    std::int32_t uid = 0;
    QString u_cls_id;
    std::int32_t u_cls_is_comp = 0;
    std::int64_t u_cls_total_time = 0;
    std::int32_t u_cls_total_times = 0;
    std::int32_t u_cls_coin_can_get = 0;
    // Convert these texts before comparing or adding them: as text "9" sorts after "10", as
    // numbers it comes first.
    QString u_cls_score_avg;
    QString u_cls_unlock_exp;
    QString u_cls_current_total_exp;
    QString u_cls_medal_exp;
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("uid", s.uid);
      v("u_cls_id", s.u_cls_id);
      v("u_cls_is_comp", s.u_cls_is_comp);
      v("u_cls_total_time", s.u_cls_total_time);
      v("u_cls_total_times", s.u_cls_total_times);
      v("u_cls_coin_can_get", s.u_cls_coin_can_get);
      v("u_cls_score_avg", s.u_cls_score_avg);
      v("u_cls_unlock_exp", s.u_cls_unlock_exp);
      v("u_cls_current_total_exp", s.u_cls_current_total_exp);
      v("u_cls_medal_exp", s.u_cls_medal_exp);
    }
  };

  // One chapter-progress row; u_ch_score_highest carries a decimal integer.
  struct ChInfo {
    std::int32_t uid = 0;
    QString u_ch_id;
    std::int32_t u_ch_is_comp = 0;
    std::int64_t u_ch_total_time = 0;
    // ClsInfo has the same key, also as text, so the two can be compared without conversion.
    QString u_cls_id;
    std::int32_t u_ch_total_times = 0;
    // Text again, so finding the larger of "90" and "100" needs a conversion first; a plain string
    // comparison picks "90".
    QString u_ch_score_highest;
    std::int32_t u_ch_coin_can_get = 0;
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("uid", s.uid);
      v("u_ch_id", s.u_ch_id);
      v("u_ch_is_comp", s.u_ch_is_comp);
      v("u_ch_total_time", s.u_ch_total_time);
      v("u_cls_id", s.u_cls_id);
      v("u_ch_total_times", s.u_ch_total_times);
      v("u_ch_score_highest", s.u_ch_score_highest);
      v("u_ch_coin_can_get", s.u_ch_coin_can_get);
    }
  };

  // The user record. ToStoredJson() is the form kept on the device.
  struct Info {
    std::int32_t needComplementInfo = 0;
    std::int32_t age = 0;
    std::int64_t birthday = 0;
    QString headThumb;
    QString idCard;
    QString openId;
    std::int32_t isOnline = 0;
    // Separate from id further down; the two have their own keys and neither is derived from the
    // other here.
    std::int32_t uid = 0;
    // ToStoredJson() copies the whole record and then clears three members by name. Another secret
    // added to this struct would reach the device store unless it is cleared there as well.
    QString password;
    QString obj1, obj2, obj3, obj4, obj5, obj6, obj7;
    QString email;
    QString alias;
    std::int32_t id = 0;
    QString channelId;
    QString deviceType;
    std::int32_t kernel = 0;
    std::int32_t sex = 0;
    std::int64_t updateTime = 0;
    std::int64_t createTime = 0;
    QString phone;
    QString thirdPath;
    QString name;
    QString realName;
    QString verificationCode;
    QString token;
    std::int32_t category = 0;
    std::int32_t isIos = 0;
    std::int32_t status = 0;
    std::int32_t needBindPhone = 0;

    // Every field, with the secrets ("password", "verificationCode", "token") left empty: the
    // token has a store of its own and a copy inside the user record would outlive a sign-out.
    Json ToStoredJson() const;

    // ToStoredJson() goes through this list too, so a key added here also appears in the form kept
    // on the device.
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("needComplementInfo", s.needComplementInfo);
      v("age", s.age);
      v("birthday", s.birthday);
      v("headThumb", s.headThumb);
      v("idCard", s.idCard);
      v("openId", s.openId);
      v("isOnline", s.isOnline);
      v("uid", s.uid);
      v("password", s.password);
      v("obj1", s.obj1);
      v("obj2", s.obj2);
      v("obj3", s.obj3);
      v("obj4", s.obj4);
      v("obj5", s.obj5);
      v("obj6", s.obj6);
      v("obj7", s.obj7);
      v("email", s.email);
      v("alias", s.alias);
      v("id", s.id);
      v("channelId", s.channelId);
      v("deviceType", s.deviceType);
      v("kernel", s.kernel);
      v("sex", s.sex);
      v("updateTime", s.updateTime);
      v("createTime", s.createTime);
      v("phone", s.phone);
      v("thirdPath", s.thirdPath);
      v("name", s.name);
      v("realName", s.realName);
      v("verificationCode", s.verificationCode);
      v("token", s.token);
      v("category", s.category);
      v("isIos", s.isIos);
      v("status", s.status);
      v("needBindPhone", s.needBindPhone);
    }
  };

  std::int32_t is_init_account = 0;
  std::vector<Level> level;
  std::vector<ClsInfo> cls;
  std::vector<ChInfo> ch;
  // An empty optional says that there is no user record, which differs from a record full of
  // defaults. Test it before use, because dereferencing an empty optional is undefined.
  std::optional<Info> info;
  // Info has a member and key of the same name; this one sits at the top level of the reply and is
  // filled independently.
  std::int32_t needComplementInfo = 0;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    // This Fields() hides the inherited one, so the base list has to be called by name. Without
    // the call, result would stay 0 and PostReq() would treat a good reply as a failed one.
    Response::Fields(s, v);
    v("is_init_account", s.is_init_account);
    v("level", s.level);
    v("cls", s.cls);
    v("ch", s.ch);
    v("info", s.info);
    v("needComplementInfo", s.needComplementInfo);
  }
};

struct GetClassProgressResponse : Response {
  // The rows lie one level deeper than in LoginResponse: under info, not beside it. The row types
  // are borrowed, so code that handles one reply's rows can take the other's.
  struct Info {
    using ClsInfo = LoginResponse::ClsInfo;
    using ChInfo = LoginResponse::ChInfo;
    std::vector<ClsInfo> cls;
    std::vector<ChInfo> ch;
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("cls", s.cls);
      v("ch", s.ch);
    }
  };
  std::optional<Info> info;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

// Visitor sign-in.
struct TouristsResponse : Response {
  // A much smaller record than LoginResponse::Info and unrelated to it as a type, so values must
  // be carried over member by member.
  struct Info {
    std::int32_t uid = 0;
    // Unlike LoginResponse::Info, this struct has no stored form that blanks the token, so writing
    // the whole record out would include it.
    QString token;
    std::int32_t needComplementInfo = 0;
    QString phone;
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("uid", s.uid);
      v("token", s.token);
      v("needComplementInfo", s.needComplementInfo);
      v("phone", s.phone);
    }
  };
  std::optional<Info> info;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

// The user's coin total on the server.
struct GoldInfoResponse : Response {
  // A bare number, not an object. As it is not optional, a total of 0 and a member that was never
  // filled look the same.
  std::int32_t info = 0;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

// Customer-service contact ids, such as "wxCode".
struct CSWxCodeResponse : Response {
  // A free map instead of a record, so a new kind of contact id needs no new member here. Readers
  // have to allow for a missing key as well as for an empty optional.
  std::optional<JsonMap> info;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

// The user's subject codes.
struct PageInfoResponse : Response {
  // A list without an optional around it, so an empty list does not tell whether the server sent
  // none or left the key out.
  std::vector<QString> info;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

struct CheckVersionResponse : Response {
  // The numeric flags and codes stay as the integers they are mapped from; this struct attaches no
  // meaning to their values.
  struct Info {
    std::int32_t id = 0;
    QString appName;
    // 64 bits wide, so values above 2,147,483,647, the limit of the 32-bit members around it,
    // still fit.
    std::int64_t appSize = 0;
    std::int32_t appVersion = 0;
    QString downloadUrl;
    QString coverUrl;
    std::int32_t uploadUser = 0;
    std::int64_t updateTime = 0;
    std::int32_t status = 0;
    QString content;
    std::int32_t forceUpdate = 0;
    std::int32_t appChannel = 0;
    QString openSubject;
    std::int64_t showSubjectTime = 0;
    QString fullUrl;
    // The one bool in this record, while forceUpdate is an integer; code that tests both must not
    // assume the same type.
    bool needUpdate = false;
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("id", s.id);
      v("appName", s.appName);
      v("appSize", s.appSize);
      v("appVersion", s.appVersion);
      v("downloadUrl", s.downloadUrl);
      v("coverUrl", s.coverUrl);
      v("uploadUser", s.uploadUser);
      v("updateTime", s.updateTime);
      v("status", s.status);
      v("content", s.content);
      v("forceUpdate", s.forceUpdate);
      v("appChannel", s.appChannel);
      v("openSubject", s.openSubject);
      v("showSubjectTime", s.showSubjectTime);
      v("fullUrl", s.fullUrl);
      v("needUpdate", s.needUpdate);
    }
  };
  std::optional<Info> info;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

// Store-review status; only info["status"] is read.
struct ApplePayStatusResponse : Response {
  // Kept as a map, so the single entry in use is looked up by key and the rest needs no
  // declaration.
  std::optional<JsonMap> info;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

// The server's notice for a screen's action id.
struct PopupResponse : Response {
  struct Info {
    std::int32_t id = 0;
    QString content;
    QString imgUrl;
    QString url;
    std::int32_t openMode = 0;
    // 64 bits wide, unlike the 32-bit members beside it; storing it in an int could cut the value.
    std::int64_t intervalTime = 0;
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("id", s.id);
      v("content", s.content);
      v("imgUrl", s.imgUrl);
      v("url", s.url);
      v("openMode", s.openMode);
      v("intervalTime", s.intervalTime);
    }
  };
  std::optional<Info> info;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

// The class list of one class type, with the common-package entries.
struct LessonListResponse : Response {
  // Equality looks at pkgName alone: entries with classVersion 3 and 4 of one package are equal,
  // and so are two entries with empty names. A search with == therefore finds the package, and the
  // versions must be compared separately.
  struct Lesson {
    std::int32_t classId = 0;
    QString classCover;
    QString className;
    QString pkgName;
    std::int32_t lessions = 0;
    QString title;
    QString resUrl;
    std::int32_t classVersion = 0;
    std::int32_t minSuportVersion = 0;
    std::int32_t isUpdate = 0;
    std::int32_t playType = 0;
    std::int64_t updateTime = 0;
    QString classResType;
    QString classGameEngineType;

    // Entries are the same lesson when their package names are.
    bool operator==(const Lesson& other) const { return pkgName == other.pkgName; }

    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("classId", s.classId);
      v("classCover", s.classCover);
      v("className", s.className);
      v("pkgName", s.pkgName);
      // Keys are spelled as the JSON spells them, here and in "minSuportVersion"; changing the
      // string would cut the member off from its value.
      v("lessions", s.lessions);
      v("title", s.title);
      v("resUrl", s.resUrl);
      v("classVersion", s.classVersion);
      v("minSuportVersion", s.minSuportVersion);
      v("isUpdate", s.isUpdate);
      v("playType", s.playType);
      v("updateTime", s.updateTime);
      v("classResType", s.classResType);
      v("classGameEngineType", s.classGameEngineType);
    }
  };

  struct LessonResponseInfo {
    QString classLockInfo;
    JsonList loginOrRegisterConfigInfo;
    JsonMap page;
    // Both lists hold the same Lesson type, so an entry of one can be looked up in the other by
    // package name.
    std::vector<Lesson> classList;
    std::vector<Lesson> commonList;
    template <class Self, class V>
    static void Fields(Self& s, V& v) {
      v("classLockInfo", s.classLockInfo);
      v("loginOrRegisterConfigInfo", s.loginOrRegisterConfigInfo);
      v("page", s.page);
      v("classList", s.classList);
      v("commonList", s.commonList);
    }
  };

  std::optional<LessonResponseInfo> info;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    Response::Fields(s, v);
    v("info", s.info);
  }
};

// An installed package as the class-list request reports it (sent, never received).
struct Record {
  // Text here but a 32-bit integer in Lesson, so filling a Record from a Lesson needs a
  // conversion.
  QString classId;
  std::int32_t classVersion = 0;
  // Corresponds to Lesson::pkgName but travels under a different key.
  QString classPkgName;

  template <class Self, class V>
  static void Fields(Self& s, V& v) {
    // There is no base list to call, since Record does not derive from Response.
    v("classId", s.classId);
    v("classVersion", s.classVersion);
    v("classPkgName", s.classPkgName);
  }
};

}  // namespace net
