/*
 * Builds lists of distinct GBK names from the word tables below, using the caller's generator.
 * companyName and projectName each join randomly picked words into one candidate. distinctNames
 * keeps drawing candidates until it has the requested count, dropping repeats and any name outside
 * 2 to 12 characters.
 */
#include "tools/bench/company_names.h"

#include <set>
#include <stdexcept>

namespace {

// Every word is GBK (the literals are compiled in the program's code page).
const TextList kPlaces = {"北京", "上海", "天津", "重庆", "广州", "深圳", "杭州",   "南京",
                          "武汉", "成都", "西安", "长沙", "郑州", "济南", "青岛",   "苏州",
                          "无锡", "宁波", "厦门", "福州", "合肥", "南昌", "昆明",   "贵阳",
                          "南宁", "沈阳", "大连", "长春", "太原", "兰州", "石家庄", "哈尔滨"};
const TextList kBrands = {"华信", "恒泰", "丰盛", "宏远",   "鑫源", "永安", "天成", "东方",
                          "金鼎", "瑞丰", "汇通", "博远",   "信达", "广厦", "润泽", "嘉禾",
                          "长城", "富华", "安康", "宝利",   "德胜", "凯旋", "联创", "明珠",
                          "启航", "盛世", "同心", "新世纪", "中诚", "万通", "正大", "合力",
                          "振兴", "远洋", "光明", "兴业",   "宏达", "协和", "大地", "中盛"};
const TextList kTrades = {"建设工程", "建筑",   "装饰", "园林绿化", "机械设备", "电气", "建材",
                          "钢结构",   "混凝土", "物流", "贸易",     "科技",     "实业", "化工",
                          "纺织",     "食品",   "医药", "电子",     "软件",     "网络", "劳务",
                          "安装",     "设计",   "咨询", "物业",     "水泥",     "石材", "商贸"};
const TextList kSuffixes = {"有限公司", "公司", "集团", "厂", "有限责任公司"};
const TextList kShops = {"商行", "经营部", "工程队", "材料店"};

const TextList kEstates = {"滨江", "阳光", "锦绣", "翠湖", "金色", "世纪", "云山", "海湾",
                           "新城", "紫荆", "明月", "东湖", "西园", "南山", "北辰", "御景"};
const TextList kBuildings = {"花园", "广场", "大厦", "公寓", "中心", "家园",
                             "城",   "苑",   "小区", "学校", "医院", "厂房"};
const TextList kPhases = {"", "一期", "二期", "三期"};
const TextList kWorks = {"", "工程", "装饰工程", "道路改造", "绿化", "安装工程", "维修"};

const std::string& pick(std::mt19937& random, const TextList& words) {
    return words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random)];
}

std::string companyName(std::mt19937& random) {
    // The draw picks one of ten forms: 0 and 1 each take a tenth, 2-3 and 4-5 each take a fifth,
    // and 6-9 take the remaining two fifths.
    const int form = std::uniform_int_distribution<int>(0, 9)(random);
    const std::string& brand = pick(random, kBrands);
    if (form == 0) return brand;                         // as the books call it
    if (form == 1) return brand + pick(random, kShops);  // a shop
    if (form <= 3)                                       // a branch: place in brackets
        return brand + "（" + pick(random, kPlaces) + "）" + pick(random, kTrades) +
               pick(random, kSuffixes);
    if (form <= 5)
        return pick(random, kPlaces) + brand + pick(random, kTrades) + pick(random, kSuffixes);
    return brand + pick(random, kTrades) + pick(random, kSuffixes);
}

std::string projectName(std::mt19937& random) {
    return pick(random, kEstates) + pick(random, kBuildings) + pick(random, kPhases) +
           pick(random, kWorks);
}

template <class Make>
TextList distinctNames(std::mt19937& random, int count, Make make) {
    TextList names;
    std::set<std::string> seen;
    for (long attempts = 0; static_cast<int>(names.size()) < count; ++attempts) {
        // Gives up after 1000 attempts per name plus 1000, e.g. 101000 attempts for 100 names, so
        // small word tables cannot loop forever.
        if (attempts > 1000L * count + 1000) throw std::runtime_error("too few distinct names");
        std::string name = make(random);
        const std::size_t length = gbkCharacterCount(name);
        // A branch name with brand 新世纪, place 石家庄 in brackets, a four-character trade and 有限责任公司
        // comes to 18 characters and is dropped. The set is only consulted after the length test,
        // so a rejected name is never remembered.
        if (length < 2 || length > 12 || !seen.insert(name).second) continue;
        // Names are kept in the order drawn, so the same seed and count give the same list.
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

std::size_t gbkCharacterCount(const std::string& text) {
    // Holds only when every character is two bytes: 宏远商行 is 8 bytes and counts as 4.
    return text.size() / 2;
}

TextList companyNames(std::mt19937& random, int count) {
    return distinctNames(random, count, companyName);
}

TextList projectNames(std::mt19937& random, int count) {
    return distinctNames(random, count, projectName);
}
