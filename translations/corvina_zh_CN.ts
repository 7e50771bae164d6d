<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CommandLine</name>
    <message>
        <source>Calls an organisation&apos;s open API by hand, one request per button.
Started without arguments, it opens its window.</source>
        <translation>手动调用组织的开放接口，每个按钮发送一个请求。
不带参数启动时，打开它的窗口。</translation>
    </message>
    <message>
        <source>Shows this help and exits.</source>
        <translation>显示此帮助并退出。</translation>
    </message>
    <message>
        <source>Shows the version and exits.</source>
        <translation>显示版本并退出。</translation>
    </message>
    <message>
        <source>Try &apos;corvina --help&apos;.</source>
        <translation>请尝试 “corvina --help”。</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>多余的参数 “%1”</translation>
    </message>
    <message>
        <source>no option given</source>
        <translation>未给出选项</translation>
    </message>
    <message>
        <source>cannot open a display (DISPLAY and WAYLAND_DISPLAY are unset)</source>
        <translation>无法打开显示（未设置 DISPLAY 和 WAYLAND_DISPLAY）</translation>
    </message>
    <message>
        <source>cannot open a display (DISPLAY is unset)</source>
        <translation>无法打开显示（未设置 DISPLAY）</translation>
    </message>
</context>
<context>
    <name>ExchangeProgress</name>
    <message>
        <source>Sending the file: %1 of %2 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the server…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogView</name>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>AppKey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AppSecret</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通讯录管理</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取部门列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取部门用户</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>department_id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>群会话管理</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>创建</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>name(群名称)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name of the new chat; the server needs it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>owner(群主userId)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User id of the new chat&apos;s owner; the server needs it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>useridlist(群成员列表)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User ids of the members, separated by commas; the server needs them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>showHistoryType(新成员入群是否可查看最近100条聊天记录)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>否</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>searchable(群可搜索)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不可搜索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>可搜索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>validationType(入群验证)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不入群验证</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>入群验证</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mentionAllAuthority(@all权限)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>所有人</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>仅群主</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>chatBannedType(群禁言)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不禁言</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全员禁言</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>managementType(管理类型)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>所有人可管理</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>仅群主可管理</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>创建会话</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>修改</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>chatid(群会话id)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Id of the chat to change; the server needs it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>add_useridlist(添加成员列表)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User ids to add to the chat, separated by commas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>del_useridlist(删除成员列表)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User ids to remove from the chat, separated by commas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>icon(群头像mediaid)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media id of the chat icon; Upload chat icon fills it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload chat icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploads an image file as media and puts its media id into icon(群头像mediaid)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>修改会话</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Id of the chat to look up; the server needs it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取会话</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>消息通知</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>chatid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>chatid (text message)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Id of the chat that the text message goes to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>msg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text of the message to send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送群消息(文本)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>chatid (image message)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Id of the chat that the image message goes to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>media_id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media id of the image; Upload media file fills it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload media file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploads an image file as media and puts its media id into media_id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送群消息(图片)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>考勤</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start of the time span, in local time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yyyy-MM-dd HH:mm:ss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结束时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End of the time span, in local time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>userId</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Id of the user whose clock-in records or results are read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取打卡详情</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取打卡结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s replies, one entry per request; read-only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(calls the open API by hand and keeps nothing)</source>
        <translation>（手动调用开放接口，不保存任何内容）</translation>
    </message>
</context>
</TS>
