#pragma once
// The app's client of its API server: server mode and base address, the common fields that
// identify the app and the device, and the form builders of every request.
//
// Every builder returns a fresh field list, so a request never carries what another builder
// wrote. What the host layer and the engine answer comes in through Sources, which the app wires
// once at start; the signed-in account is read from the shell's account store.
#include "engine/core/routine.h"
#include "net/form_fields.h"
#include "net/json_mapping.h"
#include "net/reply_records.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace engine {
class Component;
}

namespace net {

// Request paths, relative to HttpUtils::UrlHead().
namespace ApiPath {
inline constexpr char GetVerificationCode[] = "user/anon/getVerificationCode";
inline constexpr char LoginOrRegister[] = "user/vcode/loginOrRegister";
inline constexpr char CheckLoginOrRegister[] = "user/anon/check/loginOrRegister";
inline constexpr char BindPhone[] = "user/vcode/bindPhone";
inline constexpr char ThirdPathLogin[] = "user/anon/thirdPathLogin";
inline constexpr char GetVisiterUserInfo[] = "user/anon/getVisiterUserInfo";
inline constexpr char UpdateUserInfo[] = "user/updateUserInfo";
inline constexpr char GetSubject[] = "user/getSubject";
inline constexpr char CheckAppUpdate[] = "common/anon/puxApp/checkAppUpdate";
inline constexpr char GetApplePayStatus[] = "common/anon/puxApp/getApplePayStatus";
inline constexpr char GetCustomerWx[] = "common/anon/vtiger/getCustomerWx";
inline constexpr char GetUserTotalCoin[] = "das/coin/getUserTotalCoin";
inline constexpr char GetClassProgress[] = "das/getClassProgress";
inline constexpr char UpdateClassProgress[] = "das/updateClassProgress";
inline constexpr char UploadClassStudyLog[] = "das/uploadClassStudyLog";
inline constexpr char UploadMarketWheat[] = "pux_wheat/wheatAction_uploadMarketWheat.do";
inline constexpr char GetClassList[] = "clazz/getClassList";
inline constexpr char GetPopupWindow[] = "common/popup/getPopupWindow";
}  // namespace ApiPath

class HttpUtils {
 public:
  static constexpr int RESPONSE_OK = Response::RESPONSE_OK;
  static constexpr int Timeout = 5;  // seconds

  // What the client asks of its surroundings. A host call that fails answers std::nullopt.
  struct Sources {
    std::function<std::optional<QString>()> nativeMode;  // the host layer's mode text
    std::function<std::optional<QString>()> channel;     // the host layer's distribution channel
    QString applicationId;
    QString appVersion;
    QString deviceId;  // the engine's unique device identifier
  };

  // Replaces the sources and forgets every text cached from the old ones.
  static void SetSources(Sources sources);

  // Server mode: 0 production, 1 test; any value but 0 selects the test address.
  static int Mode();
  static void Mode(int mode);
  static void SetModeByNative();
  static QString NativeModeAndroid();

  // Base addresses, each ending in "/". They are settings; the defaults name no real host.
  static QString ReleaseHead();
  static QString DebugHead();
  static QString DevelopHead();
  static void SetHeads(const QString& releaseHead, const QString& developHead);
  static QString UrlHead();

  static QString DeviceType();
  static QString PkgName();
  static QString Version();
  static QString Channel();
  static QString GetAndroidChannel();
  // Asks the host layer to start the app with that identifier; the host's answer, "0" when the
  // call fails. Never cached.
  static QString LauncherOtherApp(const QString& pkgName = QStringLiteral("com.tencent.mm"));

  // A fresh list holding the seven common fields alone (the store-review status query).
  static FormFields AppendCommon();
  // Writes the common fields into fields, after what is there.
  static void AppendCommon(FormFields& fields);
  static QString DataToString(const FormFields& fields) { return fields.DataToString(); }

  static FormFields GetSendVCodeRequestParams(const QString& phone);
  static FormFields GetLoginOrRegisterRequestParams(const QString& phone, const QString& verificationCode);
  static FormFields GetCheckLoginOrRegisterParams(const QString& accessToken, const QString& phone = QString());
  static FormFields GetBindPhoneParams(const QString& uid, const QString& token, const QString& openId,
                                       const QString& phone, const QString& verficationCode, int thirdPath = 5);
  static FormFields GetAuthLoginParams(const QString& openId, const QString& alias, const QString& headThumb,
                                       int thirdPath = 6);
  static FormFields GetTouristsLoginParams();
  static FormFields GetUpdateUserInfoParams(int sex, int age, const QString& alias, std::int64_t birthday);
  static FormFields GetClassProgressRequestParams();
  // The row arrays are JSON arrays of the upload views; "data" keeps the key order given here.
  static FormFields GetUpdateProgressData(const Json& clsInfos, const Json& chInfos);
  static FormFields GetUpdateStudyData(const Json& clsInfos, const Json& chInfos, const Json& wrongInfos);
  static FormFields GetUpdateGetCoinData(const Json& infos);
  static FormFields GetClassData(int classType, int currentPage, const std::vector<Record>& classRecord);

  // Forms of the requests the client sends itself.
  static FormFields GetPopupWindowParams(int actionId);
  static FormFields GetCheckAppVersionParams();
  static FormFields GetCSWxCodeParams();
  static FormFields GetSyncPageInfoParams();
  static FormFields GetUserGoldParams();

  // ---- Sending ----------------------------------------------------------------------------------

  // A request's outcome: an error text (empty on success) and the reply, which is null after a
  // transport or parse failure. The reply lives only for the call.
  template <class T>
  using Callback = std::function<void(const QString& error, const T* reply)>;

  // Posts `data` to UrlHead() + action as a routine of `mono`, which owns the request: when `mono`
  // is destroyed or its object deactivated first, the transfer is aborted and `callback` never runs. With `wait`
  // the wait box is up from now until the request ends, however it ends. An empty handle when
  // `mono` cannot run routines.
  template <class T>
  static engine::RoutineHandle Post(engine::Component* mono, const QString& action, const FormFields& data,
                                    Callback<T> callback, bool wait = false);

  // ---- Requests the client sends itself ---------------------------------------------------------

  static engine::RoutineHandle GetPopupWindow(engine::Component* mono, int actionId,
                                              Callback<PopupResponse> callback);
  static engine::RoutineHandle CheckAppVersion(engine::Component* mono, Callback<CheckVersionResponse> callback,
                                               bool wait = false);
  // Background requests: failures change nothing and reach no screen.
  static void GetCSWxCode(engine::Component* monoBehaviour);
  static void SyncPageInfo(engine::Component* monoBehaviour);
  static void GetUserGold(engine::Component* monoBehaviour,
                          std::function<void(const QString& uid, int total)> onCallback = {});

 private:
  static FormFields UserFields();
};

}  // namespace net

#include "net/post_request.h"
