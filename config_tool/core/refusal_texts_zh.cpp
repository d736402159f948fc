// The window's Chinese texts of the core's refusals, keyed by the code. The
// texts are the window's own, byte for byte; the console tool's English ones
// are a table of their own (cli/messages.cpp).
#include "refusal_texts_zh.h"

namespace quillon {

namespace {

constexpr RefusalText kTexts[] = {
    {Refusal::NotANumber, "不是数字"},
    {Refusal::OutOfRange, "超出范围（{min}..{max}）"},
    {Refusal::TooLong, "超出长度（最多{bytes}字节）"},
    {Refusal::HasNul, "含有空字符"},
    {Refusal::NotRepresentable, "含有当前代码页无法表示的字符"},
    {Refusal::InvalidUtf8, "不是有效的文本"},
    {Refusal::AddressEmpty, "IP地址为空"},
    {Refusal::AddressMalformed, "IP地址格式错误"},
    {Refusal::AddressGroupCount, "IP地址格式错误（应为四段）"},
    {Refusal::AddressGroupEmpty, "IP地址格式错误（第{group}段为空）"},
    {Refusal::AddressGroupDigits, "IP地址格式错误（第{group}段不是数字）"},
    {Refusal::AddressGroupAbove, "IP地址格式错误（第{group}段大于255）"},
    {Refusal::BadCheckState, "复选框状态无效"},
    {Refusal::NothingChosen, "未选择"},
    {Refusal::WrongByteCount, "字节数应为{bytes}"},
    {Refusal::BadHardwareAddress, "硬件地址格式错误"},
    {Refusal::NoControlValue, "缺少控件值"},
    {Refusal::NoCodePage, "找不到代码页 936 (GBK) 的文字转换，程序将退出。"},
    // The window does not refuse these (its panels guide the user); the
    // console tool does, and names them in English.
    {Refusal::MaskNotContiguous, "子网掩码不连续"},
    {Refusal::NotAHostName, "不是有效的主机名"},
    {Refusal::AddressUnspecified, "IP地址不能为0.0.0.0"},
    {Refusal::AddressLimitedBroadcast, "IP地址不能为广播地址255.255.255.255"},
    {Refusal::AddressLoopback, "IP地址不能为环回地址（127.x.x.x）"},
    {Refusal::AddressMulticast, "IP地址不能为组播或保留地址（224及以上）"},
    {Refusal::AddressSubnetNetwork, "IP地址为子网的网络地址"},
    {Refusal::AddressSubnetBroadcast, "IP地址为子网的广播地址"},
    {Refusal::AddressIsAdapters, "IP地址与本机网卡地址相同"},
    {Refusal::ServerPortZero, "服务器模式的本地端口为0且未选随机端口"},
    {Refusal::Message, "{said}"},
};

} // namespace

std::string_view windowPattern(Refusal code) {
    return patternOf(kTexts, code);
}

std::string windowReason(const Error& error) {
    return fillPattern(windowPattern(error.code),
                       [&](std::string_view name) { return refusalParameter(error, name); });
}

std::string windowText(const Error& error) {
    const std::string reason = windowReason(error);
    return error.field.empty() ? reason : error.field + "：" + reason;
}

} // namespace quillon
