<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Announcement</name>
    <message>
        <source>%1: reply, errcode %2</source>
        <translation>%1：已收到回复，errcode %2</translation>
    </message>
    <message>
        <source>%1: reply, errcode %2, %3</source>
        <translation>%1：已收到回复，errcode %2，%3</translation>
    </message>
    <message>
        <source>%1: empty reply</source>
        <translation>%1：回复为空</translation>
    </message>
    <message>
        <source>%1: reply, %2</source>
        <translation>%1：已收到回复，%2</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows this help and exits.</source>
        <translation>显示此帮助并退出。</translation>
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
    <message>
        <source>cannot write to standard output: %1</source>
        <translation>无法写入标准输出：%1</translation>
    </message>
    <message>
        <source>the Qt platform plugin &quot;%1&quot; is not installed</source>
        <translation>Qt 平台插件“%1”未安装</translation>
    </message>
    <message>
        <source>the X display cannot be opened (DISPLAY is unset)</source>
        <translation>无法打开 X 显示（未设置 DISPLAY）</translation>
    </message>
    <message>
        <source>the X display %1 cannot be opened</source>
        <translation>无法打开 X 显示 %1</translation>
    </message>
    <message>
        <source>the Wayland display %1 cannot be opened</source>
        <translation>无法打开 Wayland 显示 %1</translation>
    </message>
    <message>
        <source>the Qt platform plugin &quot;%1&quot; failed to start</source>
        <translation>Qt 平台插件“%1”启动失败</translation>
    </message>
    <message>
        <source>no Qt platform plugin could be started</source>
        <translation>没有能启动的 Qt 平台插件</translation>
    </message>
    <message>
        <source>cannot open a display: %1</source>
        <translation>无法打开显示：%1</translation>
    </message>
    <message>
        <source>Calls an organisation&apos;s open API by hand, one request per button, on the server %1, which was fixed when this program was built.
Started without arguments, it opens its window.</source>
        <translation>手动调用组织的开放接口，每个按钮发送一个请求，所用服务器为 %1，在构建本程序时确定。
不带参数启动时，打开它的窗口。</translation>
    </message>
    <message>
        <source>Shows the version and the server, and exits.</source>
        <translation>显示版本和服务器并退出。</translation>
    </message>
    <message>
        <source>server: %1</source>
        <translation>服务器：%1</translation>
    </message>
</context>
<context>
    <name>CurlCommand</name>
    <message>
        <source>set ACCESS_TOKEN to an access token</source>
        <translation>请将 ACCESS_TOKEN 设为访问令牌</translation>
    </message>
    <message>
        <source>curl writes the percent escapes of this URL&apos;s query in lower case (%e9 for %E9), unlike Corvina</source>
        <translation>curl 会把此 URL 查询部分的百分号转义写成小写（%E9 写作 %e9），与 Corvina 不同</translation>
    </message>
    <message>
        <source>After a 303 redirect curl sends this Content-Type again with the GET that follows; Corvina sends no Content-Type there</source>
        <translation>遇到 303 重定向后，curl 会在随后的 GET 请求中再次发送此 Content-Type；Corvina 在该请求中不发送 Content-Type</translation>
    </message>
    <message>
        <source>ACCESS_TOKEN holds an access token; with the keys of the application in APPKEY and APPSECRET this line sets it:</source>
        <translation>ACCESS_TOKEN 须为一个访问令牌；将应用的 AppKey 和 AppSecret 放入 APPKEY 和 APPSECRET 后，下面这一行即可设置它：</translation>
    </message>
    <message>
        <source>curl 7.88 cannot send a request head this long (over 128 KiB) without a body: the exchange stalls</source>
        <translation>curl 7.88 无法发送这么长（超过 128 KiB）且没有正文的请求头：交换会停滞</translation>
    </message>
</context>
<context>
    <name>ExchangeList</name>
    <message>
        <source>Filter exchanges</source>
        <translation>筛选请求记录</translation>
    </message>
    <message>
        <source>Exchanges</source>
        <translation>请求记录</translation>
    </message>
    <message>
        <source>Export as HAR…</source>
        <translation>导出为 HAR…</translation>
    </message>
    <message>
        <source>Export selected rows as HAR…</source>
        <translation>将选中的行导出为 HAR…</translation>
    </message>
    <message>
        <source>Keeps the rows whose button, method, path, status, errcode or outcome hold the text, case aside</source>
        <translation>只保留按钮、方法、路径、状态、errcode 或结果中含有该文字的行，不区分大小写</translation>
    </message>
    <message>
        <source>Every exchange of this run, newest last; Enter shows the whole exchange</source>
        <translation>本次运行的每个请求，最新的在最后；按回车显示请求详情</translation>
    </message>
</context>
<context>
    <name>ExchangeListModel</name>
    <message>
        <source>%1 ms</source>
        <translation>%1 毫秒</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Cancelled after sending</source>
        <translation>发送后已取消</translation>
    </message>
    <message>
        <source>Cancelled before sending</source>
        <translation>发送前已取消</translation>
    </message>
    <message>
        <source>Not sent</source>
        <translation>未发送</translation>
    </message>
    <message>
        <source>Bad address</source>
        <translation>地址无效</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>无法连接</translation>
    </message>
    <message>
        <source>TLS failed</source>
        <translation>TLS 失败</translation>
    </message>
    <message>
        <source>Timed out</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>Reply cut short</source>
        <translation>回复不完整</translation>
    </message>
    <message>
        <source>Unreadable reply</source>
        <translation>回复无法读取</translation>
    </message>
    <message>
        <source>Reply too large</source>
        <translation>回复过大</translation>
    </message>
    <message>
        <source>Error status</source>
        <translation>错误状态</translation>
    </message>
    <message>
        <source>Redirect refused</source>
        <translation>重定向被拒绝</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>Transfer failed</source>
        <translation>传输失败</translation>
    </message>
    <message>
        <source>Not JSON</source>
        <translation>不是 JSON</translation>
    </message>
    <message>
        <source>File unreadable</source>
        <translation>文件无法读取</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>失败：%1</translation>
    </message>
    <message>
        <source>The reply says errcode %1</source>
        <translation>回复的 errcode 为 %1</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Button</source>
        <translation>按钮</translation>
    </message>
    <message>
        <source>Method</source>
        <translation>方法</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>耗时</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>结果</translation>
    </message>
</context>
<context>
    <name>ExchangePane</name>
    <message>
        <source>List of exchanges</source>
        <translation>请求记录列表</translation>
    </message>
    <message>
        <source>Resize the list of exchanges</source>
        <translation>调整请求记录列表的大小</translation>
    </message>
</context>
<context>
    <name>ExchangeProgress</name>
    <message>
        <source>Obtaining the access token</source>
        <translation>正在获取 Access Token</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1
Sending the file: %2 of %3 bytes, %4</source>
        <translation>%1
正在发送文件：已发送 %2 / %3 字节，%4</translation>
    </message>
    <message>
        <source>%1
Waiting for the server… %2</source>
        <translation>%1
正在等待服务器… %2</translation>
    </message>
</context>
<context>
    <name>ExchangeWindow</name>
    <message>
        <source>%1 ms</source>
        <translation>%1 毫秒</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>TLS</source>
        <translation>TLS</translation>
    </message>
    <message>
        <source>Queue</source>
        <translation>排队</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>等待</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>Sent: %1</source>
        <translation>发送时间：%1</translation>
    </message>
    <message>
        <source>Nothing was sent.</source>
        <translation>未发送任何内容。</translation>
    </message>
    <message>
        <source>Hop %1 of %2: %3</source>
        <translation>第 %1 跳（共 %2 跳）：%3</translation>
    </message>
    <message numerus="yes">
        <source>[the %n bytes of %1]</source>
        <translation>
            <numerusform>[%1 的 %n 个字节]</numerusform>
        </translation>
    </message>
    <message>
        <source>Outcome: %1</source>
        <translation>结果：%1</translation>
    </message>
    <message>
        <source>Hop %1 of %2</source>
        <translation>第 %1 跳（共 %2 跳）</translation>
    </message>
    <message>
        <source>No reply arrived.</source>
        <translation>没有收到回复。</translation>
    </message>
    <message>
        <source>Total: %1</source>
        <translation>总计：%1</translation>
    </message>
    <message>
        <source>Of it in redirects: %1</source>
        <translation>其中重定向：%1</translation>
    </message>
    <message>
        <source>TLS: %1, %2</source>
        <translation>TLS：%1，%2</translation>
    </message>
    <message>
        <source>Server: %1 port %2</source>
        <translation>服务器：%1 端口 %2</translation>
    </message>
    <message>
        <source>Sent: %1 bytes, received: %2 bytes</source>
        <translation>发送：%1 字节，接收：%2 字节</translation>
    </message>
    <message>
        <source>Request as sent</source>
        <translation>发送的请求</translation>
    </message>
    <message>
        <source>Reply as received</source>
        <translation>收到的回复</translation>
    </message>
    <message>
        <source>Timing</source>
        <translation>耗时</translation>
    </message>
    <message>
        <source>&amp;Request</source>
        <translation>请求(&amp;R)</translation>
    </message>
    <message>
        <source>Re&amp;ply</source>
        <translation>回复(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Timing</source>
        <translation>耗时(&amp;T)</translation>
    </message>
</context>
<context>
    <name>JsonTreeModel</name>
    <message>
        <source>reply</source>
        <translation>回复</translation>
    </message>
    <message numerus="yes">
        <source>object of %n member(s)</source>
        <translation>
            <numerusform>含 %n 个成员的对象</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>array of %n element(s)</source>
        <translation>
            <numerusform>含 %n 个元素的数组</numerusform>
        </translation>
    </message>
    <message>
        <source>Key</source>
        <translation>键</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
</context>
<context>
    <name>JsonWindow</name>
    <message>
        <source>Reply as a tree</source>
        <translation>回复的树形视图</translation>
    </message>
    <message>
        <source>Copy Value</source>
        <translation>复制值</translation>
    </message>
    <message>
        <source>Copy as Compact JSON</source>
        <translation>复制为紧凑 JSON</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>JsonWindows</name>
    <message>
        <source>%1 — JSON</source>
        <translation>%1 — JSON</translation>
    </message>
</context>
<context>
    <name>LogEntryActions</name>
    <message>
        <source>Copy as curl command</source>
        <translation>复制为 curl 命令</translation>
    </message>
    <message>
        <source>Save log…</source>
        <translation>保存日志…</translation>
    </message>
    <message>
        <source>Show exchange</source>
        <translation>显示请求详情</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>再次发送</translation>
    </message>
    <message>
        <source>%1 — Exchange</source>
        <translation>%1 — 请求详情</translation>
    </message>
</context>
<context>
    <name>LogFindBar</name>
    <message>
        <source>Find:</source>
        <translation>查找：</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>区分大小写</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>未找到</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>正在查找…</translation>
    </message>
    <message>
        <source>Counting…</source>
        <translation>正在计数…</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>第 %1 个，共 %2 个</translation>
    </message>
</context>
<context>
    <name>LogView</name>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Find…</source>
        <translation>查找…</translation>
    </message>
    <message>
        <source>View as JSON</source>
        <translation>以 JSON 查看</translation>
    </message>
</context>
<context>
    <name>ReplyJson</name>
    <message>
        <source>line %1, column %2</source>
        <translation>第 %1 行，第 %2 列</translation>
    </message>
    <message>
        <source>The reply is not valid JSON: syntax error at %1: unexpected NUL character</source>
        <translation>回复不是有效的 JSON：%1 处有语法错误：意外的 NUL 字符</translation>
    </message>
    <message>
        <source>unexpected character %1</source>
        <translation>意外的字符 %1</translation>
    </message>
    <message>
        <source>the reply ends inside a value or holds none</source>
        <translation>回复在某个值中间结束，或不含任何值</translation>
    </message>
    <message>
        <source>control character %1 in a string, which must be escaped</source>
        <translation>字符串中有控制字符 %1，它必须转义</translation>
    </message>
    <message>
        <source>invalid escape in a string</source>
        <translation>字符串中有无效的转义</translation>
    </message>
    <message>
        <source>a \u escape holds half a surrogate pair without its other half</source>
        <translation>\u 转义只含代理对的一半，缺少另一半</translation>
    </message>
    <message>
        <source>more text after the JSON value</source>
        <translation>JSON 值之后还有其他文本</translation>
    </message>
    <message>
        <source>The reply is not valid JSON: syntax error at %1: %2</source>
        <translation>回复不是有效的 JSON：%1 处语法错误：%2</translation>
    </message>
    <message>
        <source>a number beyond the range of a double</source>
        <translation>数值超出双精度浮点数的范围</translation>
    </message>
</context>
<context>
    <name>SavedKeysDialog</name>
    <message>
        <source>Saved keys</source>
        <translation>已保存的密钥</translation>
    </message>
    <message>
        <source>Opens the organisations&apos; keys saved in the desktop&apos;s keyring, to use, remember or forget them (Ctrl+Shift+K)</source>
        <translation>打开保存在桌面密钥环中的各组织密钥，以便使用、记住或忘记它们（Ctrl+Shift+K）</translation>
    </message>
    <message>
        <source>&amp;Saved keys (name and AppKey):</source>
        <translation>已保存的密钥（名称和 AppKey）(&amp;S)：</translation>
    </message>
    <message>
        <source>The name and AppKey of each saved pair; the AppSecret is not shown</source>
        <translation>每对已保存密钥的名称和 AppKey；不显示 AppSecret</translation>
    </message>
    <message>
        <source>&amp;Use these keys</source>
        <translation>使用这组密钥(&amp;U)</translation>
    </message>
    <message>
        <source>Puts the chosen AppKey and AppSecret into the boxes of the window</source>
        <translation>将所选的 AppKey 和 AppSecret 填入窗口的输入框</translation>
    </message>
    <message>
        <source>&amp;Forget</source>
        <translation>忘记(&amp;F)</translation>
    </message>
    <message>
        <source>Removes the chosen pair from the keyring</source>
        <translation>从密钥环中删除所选的这组密钥</translation>
    </message>
    <message>
        <source>&amp;Name for the keys in the boxes:</source>
        <translation>输入框中密钥的名称(&amp;N)：</translation>
    </message>
    <message>
        <source>Name for the keys in the boxes</source>
        <translation>输入框中密钥的名称</translation>
    </message>
    <message>
        <source>&amp;Remember these keys</source>
        <translation>记住这组密钥(&amp;R)</translation>
    </message>
    <message>
        <source>Saves the AppKey and AppSecret of the window&apos;s boxes in the desktop&apos;s keyring under this name</source>
        <translation>将窗口输入框中的 AppKey 和 AppSecret 以此名称保存到桌面密钥环中</translation>
    </message>
    <message>
        <source>Waiting for the keyring…</source>
        <translation>正在等待密钥环……</translation>
    </message>
    <message>
        <source>%1 (AppKey %2)</source>
        <translation>%1（AppKey %2）</translation>
    </message>
    <message>
        <source>Type the AppKey and the AppSecret into the window&apos;s boxes first; nothing was saved.</source>
        <translation>请先在窗口的输入框中填写 AppKey 和 AppSecret；未保存任何内容。</translation>
    </message>
    <message>
        <source>Saved as “%1”.</source>
        <translation>已保存为“%1”。</translation>
    </message>
    <message>
        <source>“%1” forgotten.</source>
        <translation>已忘记“%1”。</translation>
    </message>
    <message>
        <source>The saved keys could not be read.</source>
        <translation>无法读取已保存的密钥。</translation>
    </message>
    <message>
        <source>The keys were not saved.</source>
        <translation>密钥未保存。</translation>
    </message>
    <message>
        <source>The saved keys were not forgotten.</source>
        <translation>已保存的密钥未被忘记。</translation>
    </message>
    <message>
        <source>The saved keys could not be read; the boxes are unchanged.</source>
        <translation>无法读取已保存的密钥；输入框未改变。</translation>
    </message>
    <message>
        <source>No keyring answers on this desktop: a Secret Service such as GNOME Keyring or KeePassXC, or KWallet. Corvina keeps keys nowhere else; type them into the boxes.</source>
        <translation>此桌面上没有可应答的密钥环：例如 GNOME Keyring 或 KeePassXC 等 Secret Service，或 KWallet。Corvina 不会把密钥保存在其他任何地方；请在输入框中输入密钥。</translation>
    </message>
    <message>
        <source>The keyring stayed locked, or it refused access.</source>
        <translation>密钥环仍处于锁定状态，或拒绝了访问。</translation>
    </message>
    <message>
        <source>The keyring answered with an error, or its unlocking was cancelled.</source>
        <translation>密钥环返回了错误，或其解锁被取消。</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Name of the new chat; the server needs it</source>
        <translation>新群的名称；服务器需要它</translation>
    </message>
    <message>
        <source>User id of the new chat&apos;s owner; the server needs it</source>
        <translation>新群群主的 userId；服务器需要它</translation>
    </message>
    <message>
        <source>User ids of the members, separated by commas; the server needs them</source>
        <translation>群成员的 userId，以逗号分隔；服务器需要它们</translation>
    </message>
    <message>
        <source>Id of the chat to change; the server needs it</source>
        <translation>要修改的群会话的 id；服务器需要它</translation>
    </message>
    <message>
        <source>User ids to add to the chat, separated by commas</source>
        <translation>要添加到群中的 userId，以逗号分隔</translation>
    </message>
    <message>
        <source>User ids to remove from the chat, separated by commas</source>
        <translation>要从群中删除的 userId，以逗号分隔</translation>
    </message>
    <message>
        <source>Media id of the chat icon; Upload chat icon fills it</source>
        <translation>群头像的 media id；“上传群头像”会填入它</translation>
    </message>
    <message>
        <source>Upload chat icon</source>
        <translation>上传群头像</translation>
    </message>
    <message>
        <source>Uploads an image file as media and puts its media id into icon(群头像mediaid)</source>
        <translation>将图片文件作为媒体上传，并把它的 media id 填入 icon(群头像mediaid)</translation>
    </message>
    <message>
        <source>Id of the chat to look up; the server needs it</source>
        <translation>要获取的群会话的 id；服务器需要它</translation>
    </message>
    <message>
        <source>chatid (text message)</source>
        <translation>chatid（文本消息）</translation>
    </message>
    <message>
        <source>Id of the chat that the text message goes to</source>
        <translation>文本消息发往的群会话的 id</translation>
    </message>
    <message>
        <source>Text of the message to send</source>
        <translation>要发送的消息文本</translation>
    </message>
    <message>
        <source>chatid (image message)</source>
        <translation>chatid（图片消息）</translation>
    </message>
    <message>
        <source>Id of the chat that the image message goes to</source>
        <translation>图片消息发往的群会话的 id</translation>
    </message>
    <message>
        <source>Media id of the image; Upload media file fills it</source>
        <translation>图片的 media id；“上传媒体文件”会填入它</translation>
    </message>
    <message>
        <source>Upload media file</source>
        <translation>上传媒体文件</translation>
    </message>
    <message>
        <source>Uploads an image file as media and puts its media id into media_id</source>
        <translation>将图片文件作为媒体上传，并把它的 media id 填入 media_id</translation>
    </message>
    <message>
        <source>Start of the time span, in local time</source>
        <translation>时间段的开始，本地时间</translation>
    </message>
    <message>
        <source>End of the time span, in local time</source>
        <translation>时间段的结束，本地时间</translation>
    </message>
    <message>
        <source>Id of the user whose clock-in records or results are read</source>
        <translation>要读取其打卡详情或打卡结果的用户的 id</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>The server&apos;s replies, one entry per request; read-only</source>
        <translation>服务器的回复，每个请求一条；只读</translation>
    </message>
    <message>
        <source>The log could not be saved to %1:
%2</source>
        <translation>无法将日志保存到 %1：
%2</translation>
    </message>
    <message>
        <source>The AppKey or AppSecret changed, or the access token ran out, after the token was obtained; nothing was sent. Press the button again.</source>
        <translation>获取访问令牌之后，AppKey 或 AppSecret 已更改，或令牌已过期；未发送任何内容。请再按一次按钮。</translation>
    </message>
    <message>
        <source>%1: the request reached the server, and its reply was not awaited. The server may have acted on it.</source>
        <translation>%1：请求已送达服务器，但没有等待它的回复。服务器可能已经执行了该请求。</translation>
    </message>
    <message>
        <source>Sends GET /department/list: the departments of the organisation</source>
        <translation>发送 GET /department/list：组织的部门列表</translation>
    </message>
    <message>
        <source>Sends GET /user/simplelist with the department id: the users of that department</source>
        <translation>发送 GET /user/simplelist，带部门 id：该部门的用户</translation>
    </message>
    <message>
        <source>Sends POST /chat/create with the name, owner, members and settings of this page</source>
        <translation>发送 POST /chat/create，带本页的群名称、群主、成员和设置</translation>
    </message>
    <message>
        <source>Sends POST /chat/update with the chat id and the changes on this page</source>
        <translation>发送 POST /chat/update，带群会话 id 和本页的修改</translation>
    </message>
    <message>
        <source>Sends GET /chat/get with the chat id: the chat&apos;s name, owner and members</source>
        <translation>发送 GET /chat/get，带群会话 id：该群的名称、群主和成员</translation>
    </message>
    <message>
        <source>Sends POST /chat/send: the text message to the chat</source>
        <translation>发送 POST /chat/send：向群会话发送文本消息</translation>
    </message>
    <message>
        <source>Sends POST /chat/send: the image of the media id to the chat</source>
        <translation>发送 POST /chat/send：向群会话发送该 media_id 的图片</translation>
    </message>
    <message>
        <source>Sends POST /attendance/listRecord: the user&apos;s clock-in records over the time span</source>
        <translation>发送 POST /attendance/listRecord：该用户在时间段内的打卡详情</translation>
    </message>
    <message>
        <source>Sends POST /attendance/list: the user&apos;s clock-in results over the time span</source>
        <translation>发送 POST /attendance/list：该用户在时间段内的打卡结果</translation>
    </message>
    <message>
        <source>AppKey of the organisation&apos;s application; with the AppSecret it obtains the access token</source>
        <translation>组织应用的 AppKey；与 AppSecret 一起用于获取 Access Token</translation>
    </message>
    <message>
        <source>AppSecret of the organisation&apos;s application; shown masked, sent only to obtain the access token, never logged</source>
        <translation>组织应用的 AppSecret；以掩码显示，仅在获取 Access Token 时发送，从不记入日志</translation>
    </message>
    <message>
        <source>Id of the department whose users are listed; the server needs it</source>
        <translation>要列出其用户的部门的 id；服务器需要它</translation>
    </message>
    <message>
        <source>Sets showHistoryType: 否 sends 0, 是 sends 1; until an item is picked, nothing is sent</source>
        <translation>设置 showHistoryType：否 发送 0，是 发送 1；选择一项之前不发送</translation>
    </message>
    <message>
        <source>Sets searchable: 不可搜索 sends 0, 可搜索 sends 1; until an item is picked, nothing is sent</source>
        <translation>设置 searchable：不可搜索 发送 0，可搜索 发送 1；选择一项之前不发送</translation>
    </message>
    <message>
        <source>Sets validationType: 不入群验证 sends 0, 入群验证 sends 1; until an item is picked, nothing is sent</source>
        <translation>设置 validationType：不入群验证 发送 0，入群验证 发送 1；选择一项之前不发送</translation>
    </message>
    <message>
        <source>Sets mentionAllAuthority: 所有人 sends 0, 仅群主 sends 1; until an item is picked, nothing is sent</source>
        <translation>设置 mentionAllAuthority：所有人 发送 0，仅群主 发送 1；选择一项之前不发送</translation>
    </message>
    <message>
        <source>Sets chatBannedType: 不禁言 sends 0, 全员禁言 sends 1; until an item is picked, nothing is sent</source>
        <translation>设置 chatBannedType：不禁言 发送 0，全员禁言 发送 1；选择一项之前不发送</translation>
    </message>
    <message>
        <source>Sets managementType: 所有人可管理 sends 0, 仅群主可管理 sends 1; until an item is picked, nothing is sent</source>
        <translation>设置 managementType：所有人可管理 发送 0，仅群主可管理 发送 1；选择一项之前不发送</translation>
    </message>
    <message>
        <source>New name of the chat; left empty, the name stays as it is</source>
        <translation>群会话的新名称；留空则名称不变</translation>
    </message>
    <message>
        <source>User id of the chat&apos;s new owner; left empty, the owner stays as it is</source>
        <translation>群会话新群主的 userId；留空则群主不变</translation>
    </message>
    <message>
        <source>Resize the log</source>
        <translation>调整日志高度</translation>
    </message>
    <message>
        <source>(calls the open API by hand, saves only when asked)</source>
        <translation>（手动调用开放接口，仅在要求时保存）</translation>
    </message>
    <message>
        <source>Access token</source>
        <translation>获取Access Token</translation>
    </message>
    <message>
        <source>The exchanges could not be exported to %1:
%2</source>
        <translation>无法将请求记录导出到 %1：
%2</translation>
    </message>
</context>
<context>
    <name>TextFile</name>
    <message>
        <source>it is a symbolic link to a file that does not exist</source>
        <translation>它是指向一个不存在的文件的符号链接</translation>
    </message>
    <message>
        <source>it is a folder, not a regular file</source>
        <translation>它是文件夹，不是普通文件</translation>
    </message>
    <message>
        <source>it is a named pipe (FIFO), not a regular file</source>
        <translation>它是命名管道（FIFO），不是普通文件</translation>
    </message>
    <message>
        <source>it is a device, not a regular file</source>
        <translation>它是设备，不是普通文件</translation>
    </message>
    <message>
        <source>it is a socket, not a regular file</source>
        <translation>它是套接字，不是普通文件</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>它不是普通文件</translation>
    </message>
</context>
<context>
    <name>TimingBar</name>
    <message>
        <source>Timing</source>
        <translation>耗时</translation>
    </message>
</context>
<context>
    <name>Transport</name>
    <message>
        <source>The HTTPS library could not be initialised</source>
        <translation>无法初始化 HTTPS 库</translation>
    </message>
    <message>
        <source>Out of memory while preparing the request</source>
        <translation>准备请求时内存不足</translation>
    </message>
    <message>
        <source>Could not find the server (%1)</source>
        <translation>找不到服务器（%1）</translation>
    </message>
    <message>
        <source>Could not connect to the server (%1)</source>
        <translation>无法连接到服务器（%1）</translation>
    </message>
    <message>
        <source>Could not connect to the server within %1 seconds (%2)</source>
        <translation>%1 秒内未能连接到服务器（%2）</translation>
    </message>
    <message>
        <source>The server stopped answering: nothing moved for %1 seconds (%2)</source>
        <translation>服务器停止应答：%1 秒内没有任何数据往来（%2）</translation>
    </message>
    <message>
        <source>The secure connection to the server failed (%1)</source>
        <translation>与服务器的安全连接失败（%1）</translation>
    </message>
    <message>
        <source>The server closed the connection before its reply was complete (%1)</source>
        <translation>服务器在回复完整之前关闭了连接（%1）</translation>
    </message>
    <message>
        <source>The exchange was cancelled by the user.</source>
        <translation>用户已取消本次交换</translation>
    </message>
    <message>
        <source>The server&apos;s reply states conflicting or malformed lengths; it was not read</source>
        <translation>服务器的回复声明了相互矛盾或格式错误的长度，未读取</translation>
    </message>
    <message>
        <source>The server stopped answering: its reply did not end within %1 seconds</source>
        <translation>服务器停止应答：其回复在 %1 秒内未结束</translation>
    </message>
    <message>
        <source>The exchange with the server failed (%1)</source>
        <translation>与服务器的交换失败（%1）</translation>
    </message>
    <message>
        <source>The HTTPS library refused a setting (%1)</source>
        <translation>HTTPS 库拒绝了一项设置（%1）</translation>
    </message>
    <message>
        <source>The HTTPS library could not start an exchange</source>
        <translation>HTTPS 库无法开始交换</translation>
    </message>
    <message>
        <source>The request address is too long to send (%1 bytes)</source>
        <translation>请求地址太长，无法发送（%1 字节）</translation>
    </message>
    <message>
        <source>The server closed the connection before its reply was complete.</source>
        <translation>服务器在回复完整之前关闭了连接</translation>
    </message>
    <message>
        <source>The server redirected the request more than %1 times in a row; too many redirects</source>
        <translation>服务器连续重定向该请求超过 %1 次，重定向过多</translation>
    </message>
    <message>
        <source>The server redirected the request to a location that is not HTTPS; the redirect was refused</source>
        <translation>服务器将请求重定向到非 HTTPS 的地址，已拒绝该重定向</translation>
    </message>
    <message>
        <source>The request address names no host (%1)</source>
        <translation>请求地址中没有主机（%1）</translation>
    </message>
    <message>
        <source>The secure connection to the server failed (its certificate does not name %1 in its subjectAltName)</source>
        <translation>与服务器的安全连接失败（其证书的 subjectAltName 中没有 %1）</translation>
    </message>
    <message>
        <source>The server&apos;s reply is larger than %1 MiB; it was not read</source>
        <translation>服务器的回复大于 %1 MiB，未读取</translation>
    </message>
    <message>
        <source>The server&apos;s reply continues a header field on a folded line, which is obsolete and ambiguous; it was not read</source>
        <translation>服务器的回复用折行续写了一个头字段，这种写法已废弃且有歧义；回复未被读取</translation>
    </message>
    <message>
        <source>The server&apos;s reply states no length, and the connection ended without the TLS close_notify, so its end could not be verified; it was not used.</source>
        <translation>服务器的回复未声明长度，而连接在没有 TLS close_notify 的情况下结束，因此无法确认回复已完整；回复未被使用。</translation>
    </message>
    <message>
        <source>The secure connection to the server failed: the server offers only cipher suites that Corvina does not offer (Corvina offers ECDHE with AES-GCM or ChaCha20-Poly1305 in TLS 1.2, and AES-GCM or ChaCha20-Poly1305 in TLS 1.3) (%1)</source>
        <translation>与服务器的安全连接失败：服务器只提供 Corvina 不提供的密码套件（Corvina 在 TLS 1.2 中提供 ECDHE 搭配 AES-GCM 或 ChaCha20-Poly1305，在 TLS 1.3 中提供 AES-GCM 或 ChaCha20-Poly1305）（%1）</translation>
    </message>
    <message>
        <source>The server&apos;s reply has a blank before the colon of a header field name, which is invalid and ambiguous; it was not read</source>
        <translation>服务器的回复在一个头字段名的冒号前有空白，这种写法无效且有歧义；回复未被读取</translation>
    </message>
    <message>
        <source>The server&apos;s reply does not end the lines of its header block with CR LF (a bare CR, or no line end at all), so where they end cannot be told; it was not read</source>
        <translation>服务器回复的头部各行不以 CR LF 结尾（只有单独的 CR，或根本没有行尾），因此无法判断各行在哪里结束；回复未被读取</translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>a sentence ended</comment>
        <translation>%1。</translation>
    </message>
    <message>
        <source>%1 The request reached the server, which may have acted on it; sending it again may do it a second time.</source>
        <translation>%1请求已到达服务器，服务器可能已据此执行了操作；再次发送可能使其再执行一次。</translation>
    </message>
</context>
<context>
    <name>UploadFile</name>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>无法打开文件“%1”。%2</translation>
    </message>
    <message>
        <source>a directory</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>a named pipe (FIFO)</source>
        <translation>命名管道（FIFO）</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>套接字</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>字符设备</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>块设备</translation>
    </message>
    <message>
        <source>no regular file</source>
        <translation>非普通文件</translation>
    </message>
    <message>
        <source>It is %1, not a regular file; only regular files are sent</source>
        <translation>它是%1，不是普通文件；只发送普通文件</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be read while it was being sent. %2</source>
        <translation>发送文件“%1”时无法读取它。%2</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; changed while it was being sent (%2); the upload was stopped</source>
        <translation>文件“%1”在发送过程中被更改（%2），上传已停止</translation>
    </message>
    <message>
        <source>Another program holds a write lock on it</source>
        <translation>另一个程序对它持有写锁</translation>
    </message>
    <message>
        <source>it became shorter</source>
        <translation>文件变短了</translation>
    </message>
    <message>
        <source>it became longer</source>
        <translation>文件变长了</translation>
    </message>
    <message>
        <source>it was written to</source>
        <translation>文件被写入了</translation>
    </message>
    <message>
        <source>It is open for writing, in this or another program, so it could change while it is sent</source>
        <translation>本程序或其他程序正以写方式打开它，它在发送过程中可能被更改</translation>
    </message>
    <message>
        <source>it was opened for writing</source>
        <translation>它被以写方式打开</translation>
    </message>
</context>
</TS>
